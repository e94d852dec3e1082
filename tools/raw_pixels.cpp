// Writes a picture's pixels in the raw form the window shows without decoding (window/raw_picture.h).
// Run by the build: raw_pixels INPUT.png OUTPUT.pixels
#include "window/raw_picture.h"

#include <QImageReader>
#include <QSaveFile>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: raw_pixels INPUT.png OUTPUT.pixels\n", stderr);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QImageReader reader(input);
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "raw_pixels: cannot read %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(harnvik::rawPicture(image)) < 0 || !file.commit()) {
        std::fprintf(stderr, "raw_pixels: cannot write %s: %s\n", argv[2], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
