#pragma once

#include <QObject>
#include <vector>

class ImageDocument;

// The images open in the editor, in the order their windows took them. A
// window adds its document when it takes it and removes it when it lets it
// go; the recovery writer copies them, the palette counts the unsaved ones
// and picks the next active one. Used from the user interface's thread only.
namespace opendocuments {

struct Entry {
    ImageDocument* document;
    QObject* window; // the window that shows it
};

void Add(ImageDocument* document, QObject* window);
void Remove(const ImageDocument* document);
const std::vector<Entry>& All();
std::vector<ImageDocument*> Documents();

} // namespace opendocuments
