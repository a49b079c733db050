#include "driving/SpeedFrame.h"

#include "common/Convert.h"
#include "common/SharedData.h"

#include <cstdint>

namespace driving {

void getSpeedData(const QByteArray &Rdata)
{
    int header = -1;
    for (int i = 0; i <= 3 && i + 2 < Rdata.size(); ++i) {
        if (std::uint8_t(Rdata[i]) == 0xFF && std::uint8_t(Rdata[i + 1]) == 0x01) {
            header = i;
            break;
        }
    }
    if (header < 0)
        return;
    SharedData &data = shared();
    const int d = 2 * std::uint8_t(Rdata[header + 2]);
    double v;
    if (data.mph)
        v = d / 1.6 * double(data.SpeedCorrect);
    else
        v = float(d) * data.SpeedCorrect; // single precision, as the km/h reading always was
    data.ParamValues[6] = float(convert::roundTo(v, 1));
}

} // namespace driving
