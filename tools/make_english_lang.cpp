// Writes English.lang from the program's built-in default texts.
#include "lang/Texts.h"

#include <QFile>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_english_lang OUTPUT\n");
        return 2;
    }
    QStringList lines;
    for (const texts::Text &text : texts::all())
        lines << QString::number(text.id) + QLatin1Char(':') + QString::fromUtf8(text.english);
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // Lines separated by CR LF, none after the last.
    out.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    return out.error() == QFileDevice::NoError ? 0 : 1;
}
