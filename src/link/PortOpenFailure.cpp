#include "link/PortOpenFailure.h"

#include "lang/Texts.h"
#include "platform/CommPort.h"

QString portOpenFailureText(int failure)
{
    if (failure == CommPort::kInvalidPortNumber)
        return langText(texts::InvalidPortNumber);
    if (failure == CommPort::kPortAlreadyOpen)
        return langText(texts::PortAlreadyOpen);
    return langText(texts::UnexpectedError) + QString::number(failure);
}
