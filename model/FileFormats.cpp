/*
 * Lists the dialog filters for opening and saving, and turns a save dialog's typed name and chosen
 * filter into the file name and format to write. kSaveEntries drives both SaveFilters and
 * ChooseSave, so an entry added there appears in the dialog and is matched by its label. The last
 * three functions pass straight to the global functions of the same name.
 */
#include "model/FileFormats.h"

#include "codecs/ImageFile.h"

#include <initializer_list>

namespace fileformats {

namespace {

// The entries of "Enregistrer sous": the format each writes and the endings
// that already name it (the first is the one added).
struct SaveEntry {
    const char* filter;
    ImageFormat format;
    std::initializer_list<const char*> endings;
};
const SaveEntry kSaveEntries[] = {
    {"Image Bitmap (*.bmp)", ImageFormat::Bmp, {".bmp"}},
    {"Image PNG (*.png)", ImageFormat::Png, {".png"}},
    {"Image JPEG (*.jpg *.jpeg)", ImageFormat::Jpeg, {".jpg", ".jpeg"}},
    {"Image WebP (*.webp)", ImageFormat::Webp, {".webp"}},
    {"Image TIFF (*.tif *.tiff)", ImageFormat::Tiff, {".tif", ".tiff"}},
};

} // namespace

int DefaultQuality() { return kDefaultQuality; }

QStringList OpenFilters()
{
    return {QStringLiteral("Images (*.bmp *.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff)"),
            QStringLiteral("Image Bitmap (*.bmp)"),
            QStringLiteral("Image PNG (*.png)"),
            QStringLiteral("Image JPEG (*.jpg *.jpeg)"),
            QStringLiteral("Image GIF (*.gif)"),
            QStringLiteral("Image WebP (*.webp)"),
            QStringLiteral("Image TIFF (*.tif *.tiff)")};
}

QStringList SaveFilters()
{
    QStringList filters;
    for (const SaveEntry& entry : kSaveEntries)
        filters << QLatin1String(entry.filter);
    return filters;
}

// The filter is matched by its label before " (", and one that matches nothing leaves the BMP
// entry. When WrittenFormatForName gives a format for the typed name, that format is written and
// the name kept; otherwise the entry's first ending is added, so "photo" under "Image PNG" becomes
// "photo.png" if the name gives no format. BMP named and chosen adds nothing to a name holding
// ".bmp".
SaveChoice ChooseSave(const QString& typed, const QString& chosen)
{
    const SaveEntry* entry = &kSaveEntries[0];
    for (const SaveEntry& e : kSaveEntries)
        if (chosen == QString::fromLatin1(e.filter).section(QStringLiteral(" ("), 0, 0))
            entry = &e;
    SaveChoice choice{typed, entry->format};
    ImageFormat named = ImageFormat::Bmp;
    const bool known = WrittenFormatForName(typed, &named);
    if (known && (named != ImageFormat::Bmp || entry->format != ImageFormat::Bmp))
        choice.format = named;
    else if (entry->format != ImageFormat::Bmp || !typed.contains(QStringLiteral(".bmp"), Qt::CaseSensitive))
        choice.fileName += QLatin1String(*entry->endings.begin());
    return choice;
}

ImageFormat FormatForName(const QString& fileName) { return ::FormatForName(fileName); }

bool IsImageFileName(const QString& fileName) { return ::IsImageFileName(fileName); }

QImage ToBitmapImage(const QImage& picture) { return ::ToBitmapImage(picture); }

} // namespace fileformats
