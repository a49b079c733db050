/*
 * Puts both wide-band links behind one object: each Connect resets the version and ratio labels,
 * reads the maker from the settings and starts that maker's link, while notices from both leave
 * through the one notice signal.
 */
#include "driving/WideBandLink.h"

#include "driving/InnovateLink.h"
#include "driving/TechEdgeLink.h"
#include "driving/WideBandView.h"
#include "link/MainView.h"
#include "common/UnreadableSettings.h"

// The Innovate callbacks reach techEdge_ through this object; techEdge_ is declared first, so it
// is built before innovate_ and destroyed after it.
WideBandLink::WideBandLink(WideBandView &view, WideBandControl &mts, WideBandReadings &readings)
    : view_(view), techEdge_(std::make_unique<TechEdgeLink>(view, readings)),
      innovate_(std::make_unique<InnovateLink>(
          mts, view, readings, [this] { techEdge_->stepProgress(); },
          [this](const WideBandNotice &what) { emit notice(what); }))
{
    connect(techEdge_.get(), &TechEdgeLink::notice, this, &WideBandLink::notice);
}

WideBandLink::~WideBandLink() = default;

void WideBandLink::connectWideBand()
{
    view_.setRomVersion(kNoPartNumber);
    view_.setAfrText(wideband::kNoRatio);
    view_.setAfrBackColor(wideband::kButtonFace);
    view_.setAfrForeColor(wideband::kButtonText);
    // "TechEdge" or "Innovate"; any other text is named as unreadable and its default taken.
    const QString maker = unreadable::checkedText(QStringLiteral("WBO2"), QStringLiteral("Manufacture"));
    unreadable::tellSoon();
    if (maker == QLatin1String("TechEdge"))
        techEdge_->connectController();
    else
        innovate_->connectController();
}

void WideBandLink::closeWideBandPort() { techEdge_->closeWideBandPort(); }
