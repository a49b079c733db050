#include "link/LinkLoss.h"

#include "lang/Texts.h"
#include "link/UnitIdentification.h"

namespace linkloss {

void disableUnitFunctions(MainView &view)
{
    ident::disableEngineButtons(view);
    ident::disableHicasButtons(view);
    ident::disableAirBagButtons(view);
    for (Button b : {Button::ConnectEngine, Button::ConnectHICAS, Button::ConnectAirBag})
        view.setButtonEnabled(b, true);
}

QString message(int portNumber, const QString &device, const QStringList &notes)
{
    QString text = langText(texts::LinkLostOnPort) + QLatin1Char(' ') + QString::number(portNumber);
    if (!device.isEmpty())
        text += QStringLiteral(" (") + device + QLatin1Char(')');
    text += QStringLiteral(".\n") + langText(texts::LinkLostAdvice);
    for (const QString &note : notes)
        if (!note.isEmpty())
            text += QStringLiteral("\n\n") + note;
    return text;
}

} // namespace linkloss
