/*
 * Sets the main window's controls for a lost link and builds the text that tells the user about
 * it.
 */
#include "link/LinkLoss.h"

#include "lang/Texts.h"
#include "link/UnitIdentification.h"

namespace linkloss {

void disableUnitFunctions(MainView &view)
{
    ident::disableEngineFunctions(view);
    ident::disableHicasFunctions(view);
    ident::disableAirBagFunctions(view);
    // Comes last, so the Connect buttons end up enabled whatever the calls above did to them.
    for (UnitControl c : {UnitControl::EngineConnect, UnitControl::HicasConnect, UnitControl::AirBagConnect})
        view.setControlEnabled(c, true);
}

QString message(int portNumber, const QString &device, const QStringList &notes)
{
    QString text = langText(texts::LinkLostOnPort) + QLatin1Char(' ') + QString::number(portNumber);
    if (!device.isEmpty())
        text += QStringLiteral(" (") + device + QLatin1Char(')');
    text += QStringLiteral(".\n") + langText(texts::LinkLostAdvice);
    // An empty note adds nothing, not even its blank line.
    for (const QString &note : notes)
        if (!note.isEmpty())
            text += QStringLiteral("\n\n") + note;
    return text;
}

} // namespace linkloss
