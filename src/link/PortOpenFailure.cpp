#include "link/PortOpenFailure.h"

#include "lang/Texts.h"
#include "link/PortFailure.h"
#include "platform/CommPort.h"

QString portOpenFailureText(int failure, int portNumber)
{
    QString text;
    if (failure == CommPort::kInvalidPortNumber)
        text = langText(texts::InvalidPortNumber);
    else if (failure == CommPort::kPortAlreadyOpen)
        text = langText(texts::PortAlreadyOpen);
    else
        text = langText(texts::UnexpectedError) + QString::number(failure);
    // A port that did not open: which one, and why, with what to do about it.
    return failure >= 8000 ? portfailure::describe(text, portNumber) : text;
}
