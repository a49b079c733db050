#pragma once
#include <QString>

// The preferences that the preferences dialog edits (sections Preferences, TyreSize,
// the Trip engine keys and Lang), with the dialog's checks and its write order.
namespace preferences {

struct Fields {
    int speed = 0;       // 0 km/h, 1 mph
    int temperature = 0; // 0 Celsius, 1 Fahrenheit
    int gaugeDesign = 0; // 0 classic, 1 modern
    int timeCorr = 0;    // -60 to 60 degrees
    QString oemWidth, oemAspect, oemRim;
    QString currentWidth, currentAspect, currentRim;
    int cylinders = 1; // list position: 4, 6, 8
    QString injector;
    bool usGallon = true;
    QString langFile;
};

inline constexpr int kTimeCorrMin = -60;
inline constexpr int kTimeCorrMax = 60;

// The stored values over `design`: a value that cannot be shown (not a number, a list
// position or correction out of range) leaves the design's value.
Fields load(const Fields &design);

enum class Outcome {
    Saved,
    BadTyre,     // nothing stored
    BadInjector, // nothing stored
    BadLangFile, // a newly chosen language file that does not load: nothing stored
    NotWritten,  // the store refused a value or could not be written out
};

// Why a newly chosen language file cannot be taken ("Missing.lang: there is no such file");
// empty when it loads or is the one already stored.
QString langFileRefusal(const QString &chosen);

// Checks every field first, then stores all of them in the dialog's order (or
// nothing); Saved only when every value reached the file.
Outcome save(const Fields &fields);

// The file-name part of a path (after the last separator, either kind), or the whole text.
QString fileNamePart(const QString &path);
// The folder part (before the last separator), or empty when there is none.
QString folderPart(const QString &path);

} // namespace preferences
