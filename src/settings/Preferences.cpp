/*
 * Loads the stored preferences into a Fields value, saves an edited one back, and splits paths
 * into folder and file name. Loading starts from the caller's defaults: a number replaces its
 * default when it parses and lies in range, while texts are taken as read. Saving works the other
 * way round: the tyre texts, the injector size and the language file must pass first, then one
 * KeyWriter takes the values in a fixed order and its finish() decides the outcome. The speed
 * correction is derived from the two tyre sizes and stored beside them, but load() does not read
 * it.
 */
#include "settings/Preferences.h"

#include "common/SettingRules.h"
#include "lang/LangTable.h"
#include "platform/Convert.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "common/KeyWriter.h"
#include "settings/TyreSize.h"

#include <QDir>
#include <optional>

namespace preferences {
namespace {

QString read(const char *section, const char *key)
{
    return unreadable::checkedText(QString::fromLatin1(section), QString::fromLatin1(key));
}

// A stored whole number within [low, high], or nothing.
std::optional<int> number(const char *section, const char *key, int low, int high)
{
    const auto v = setting_rules::wholeNumber(read(section, key));
    // The range is tested on the parsed value before it is narrowed to int, so a huge stored
    // number is rejected rather than wrapped into range.
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return int(*v);
}

// An empty value leaves the field alone, which is how load() keeps the design's number.
void showNumber(int &field, const std::optional<int> &value)
{
    if (value)
        field = *value;
}

// lastIndexOf gives -1 for a separator that is absent, so the larger result is the last separator
// of either kind, and -1 means there is none. In "a\b/c" the positions are 1 and 3, giving 3.
qsizetype lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

} // namespace

Fields load(const Fields &design)
{
    Fields f = design;
    showNumber(f.cylinders, number("Trip", "Cylinder", 0, 2));
    f.injector = read("Trip", "InjSize");
    if (const auto g = number("Trip", "USgallon", 0, 1))
        f.usGallon = *g == 1;
    showNumber(f.speed, number("Preferences", "Speed", 0, 1));
    showNumber(f.temperature, number("Preferences", "Temperature", 0, 1));
    showNumber(f.gaugeDesign, number("Preferences", "GaugeDesign", 0, 1));
    f.oemWidth = read("TyreSize", "Swidth");
    f.oemAspect = read("TyreSize", "Shight");
    f.oemRim = read("TyreSize", "Ssize");
    f.currentWidth = read("TyreSize", "Uwidth");
    f.currentAspect = read("TyreSize", "Uhight");
    f.currentRim = read("TyreSize", "Usize");
    showNumber(f.timeCorr, number("Preferences", "TimeCorr", kTimeCorrMin, kTimeCorrMax));
    f.langFile = read("Lang", "File");
    return f;
}

Outcome save(const Fields &f)
{
    // Parsing also checks the six texts, so the correction is worked out from well-formed sizes.
    const auto oem = tyre::parse(f.oemWidth, f.oemAspect, f.oemRim);
    const auto current = tyre::parse(f.currentWidth, f.currentAspect, f.currentRim);
    if (!oem || !current)
        return Outcome::BadTyre;
    const auto factor = tyre::correction(*oem, *current);
    if (!factor)
        return Outcome::BadTyre;

    // 000 would leave the trip computer with no fuel to divide the distance by.
    if (!setting_rules::accepts(u"Trip", u"InjSize", f.injector))
        return Outcome::BadInjector;

    // A file the program cannot read would be named at every start from now on.
    if (!langFileRefusal(f.langFile).isEmpty())
        return Outcome::BadLangFile;

    // Every check passed: only now is anything stored.
    KeyWriter write;
    write("TyreSize", "Correction", tyre::correctionText(*factor));
    write("Trip", "InjSize", f.injector);
    write("TyreSize", "Swidth", f.oemWidth);
    write("TyreSize", "Shight", f.oemAspect);
    write("TyreSize", "Ssize", f.oemRim);
    write("TyreSize", "Uwidth", f.currentWidth);
    write("TyreSize", "Uhight", f.currentAspect);
    write("TyreSize", "Usize", f.currentRim);
    write("Preferences", "Speed", QString::number(f.speed));
    write("Preferences", "Temperature", QString::number(f.temperature));
    write("Preferences", "TimeCorr", QString::number(f.timeCorr));
    write("Preferences", "GaugeDesign", QString::number(f.gaugeDesign));
    write("Trip", "Cylinder", QString::number(f.cylinders));
    write("Trip", "USgallon", f.usGallon ? QStringLiteral("1") : QStringLiteral("0"));
    write("Lang", "File", f.langFile);
    return write.finish() ? Outcome::Saved : Outcome::NotWritten;
}

QString langFileRefusal(const QString &chosen)
{
    // The stored name passes without being loaded, so a language file that has since gone does not
    // block saving the other preferences.
    if (chosen == settings::read(QStringLiteral("Lang"), QStringLiteral("File")))
        return QString();
    const QString why = lang::whyNotLoadable(chosen);
    return why.isEmpty() ? QString() : QDir::toNativeSeparators(chosen) + QStringLiteral(": ") + why;
}

QString fileNamePart(const QString &path)
{
    const qsizetype at = lastSeparator(path);
    return at < 0 ? path : path.mid(at + 1);
}

QString folderPart(const QString &path)
{
    const qsizetype at = lastSeparator(path);
    return at < 0 ? QString() : path.left(at);
}

} // namespace preferences
