#pragma once

#include "raster/TBitmap.h"

#include <QImage>
#include <QString>
#include <QStringList>

// What the file boxes offer and what a file's name means, for the windows,
// which know documents but no file format.
namespace fileformats {

// The quality of the JPEG and WebP files the editor writes.
int DefaultQuality();

// The entries of "Ouvrir..." (every image first) and of "Enregistrer sous".
QStringList OpenFilters();
QStringList SaveFilters();

// What "Enregistrer sous" writes for the name typed and the entry chosen
// (known by its caption before " ("; an unknown one counts as the first). A
// typed ending the program writes wins over the entry. Without one, "Image
// Bitmap" adds ".bmp" to a name without ".bmp" anywhere in it (so
// "photo.BMP" becomes "photo.BMP.bmp", "photo.bmp.old" stays), and another
// entry adds its first ending.
struct SaveChoice {
    QString fileName;
    ImageFormat format;
};
SaveChoice ChooseSave(const QString& typed, const QString& entry);

// The format a file's name gives (BMP for any ending not written).
ImageFormat FormatForName(const QString& fileName);
// True for the endings of the files the program reads, any case.
bool IsImageFileName(const QString& fileName);
// A picture from elsewhere (the clipboard) as a document's 24-bit image,
// converted as files are; null when the memory cannot be had.
QImage ToBitmapImage(const QImage& picture);

} // namespace fileformats
