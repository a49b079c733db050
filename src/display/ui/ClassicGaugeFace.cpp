/*
 * Builds the widget set of one needle gauge and colours it from the gauge settings, make having to
 * come before paint because the pointers start out null.
 */
#include "display/ui/ClassicGaugeFace.h"

#include "display/GaugeColours.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/PictureBox.h"

// The needle and labels are made on the picture, so they move with it. Copies of the returned
// struct point to the same widgets.
ClassicGaugeFace ClassicGaugeFace::make(QWidget *parent)
{
    ClassicGaugeFace face;
    face.picture = new PictureBox(parent);
    face.picture->setAutoRedraw(true);
    face.needle = face.picture->addLine();
    face.value = new AutoSizeLabel(face.picture);
    face.max = new AutoSizeLabel(face.picture);
    face.name = new AutoSizeLabel(face.picture);
    return face;
}

void ClassicGaugeFace::paint(const GaugeColours &colours) const
{
    picture->setBackColor(colours.GaugeBack);
    picture->setForeColor(colours.GaugeDigits);
    max->setForeColor(colours.GaugeMax);
    value->setForeColor(colours.GaugeValue);
    name->setForeColor(colours.GaugeName);
    needle->setBorderColor(colours.GaugeNeedle);
}
