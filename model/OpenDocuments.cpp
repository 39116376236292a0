/*
 * Keeps one list of document and window pairs for the whole process in a function-local static, in
 * the order they were added. Add first removes any earlier entry for the same document, so adding
 * again moves it to the end and each document appears at most once. Documents returns a copy of
 * the pointers.
 */
#include "model/OpenDocuments.h"

#include <algorithm>

namespace opendocuments {

namespace {

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

} // namespace

void Add(ImageDocument* document, QObject* window)
{
    Remove(document);
    entries().push_back({document, window});
}

void Remove(const ImageDocument* document)
{
    std::erase_if(entries(), [document](const Entry& entry) { return entry.document == document; });
}

const std::vector<Entry>& All() { return entries(); }

std::vector<ImageDocument*> Documents()
{
    std::vector<ImageDocument*> documents;
    documents.reserve(entries().size());
    for (const Entry& entry : entries())
        documents.push_back(entry.document);
    return documents;
}

} // namespace opendocuments
