/*
 * Holds one 24-bit image with its selection mask and an undo history made only when first needed,
 * and routes pixel and size changes through that history as undo steps, each followed by a Changed
 * or Resized signal. Every constructor ends in Watch, which sizes a fresh mask to the image and
 * forwards canvas drawing as Changed. A floating piece lives beside the image in floating_ and is
 * written in only by SetDown, which Run, Float, Lift, Undo, Redo, Modified and StateToSave call
 * first, so none of them works with an unplaced piece. Saving is split into StateToSave, Write and
 * MarkSaved so that the write itself can happen on another thread.
 */
#include "model/ImageDocument.h"

#include "codecs/BitmapFiles.h"
#include "codecs/ImageFile.h"
#include "filters/Tfiltre.h"
#include "kernels/Tselection.h"
#include "model/Thistorique.h"
#include "raster/TCanvas.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <cstring>
#include <new>
#include <utility>

ImageDocument::ImageDocument(int width, int height) : image_(std::make_unique<TBitmap>())
{
    image_->SetSize(width, height);
    image_->SetPixelFormat(pf24bit);
    // Watch comes after the size is set, so the mask takes the image's final size.
    Watch();
}

// The stored name is made absolute, but the loader gets the name as typed; an empty name stays
// empty instead of going through QFileInfo.
ImageDocument::ImageDocument(const QString& fileName, const std::function<int(QSize)>& reduce)
    : image_(std::make_unique<TBitmap>()),
      fileName_(fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath())
{
    // Messages name the file as it was given.
    LoadFromFile(*image_, fileName, reduce);
    // Watch runs after the load, so the mask matches the size as read, including any reduction
    // that reduce chose.
    Watch();
}

ImageDocument::ImageDocument(ReadPicture&& picture, const QString& fileName)
    : image_(std::make_unique<TBitmap>()),
      fileName_(fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath())
{
    SetPicture(*image_, std::move(picture));
    Watch();
}

// A QObject belongs to the thread that made it; this hands the new document to the application's
// thread. With no application object, it stays with the calling thread.
std::unique_ptr<ImageDocument> ImageDocument::ReadAside(const QString& fileName)
{
    auto document = std::make_unique<ImageDocument>(fileName);
    if (const QCoreApplication* application = QCoreApplication::instance())
        document->moveToThread(application->thread());
    return document;
}

ImageDocument::ImageDocument(const QImage& picture) : image_(std::make_unique<TBitmap>())
{
    image_->SetImage(picture, pf24bit);
    Watch();
}

ImageDocument::~ImageDocument() = default;

void ImageDocument::Watch()
{
    // Each call replaces the mask with a new one at the image's current size, so Watch must follow
    // any sizing of image_.
    mask_ = std::make_unique<TSelection>(image_->Width(), image_->Height());
    // What a tool draws into the image reaches the listeners at once.
    image_->Canvas()->SetChangeNotifier([this](const QRect& rect) { emit Changed(rect); });
}

void ImageDocument::KeepNoHistory()
{
    // The existing history is dropped, and keepHistory_ stops MakeHistory from making another, so
    // History() stays null and Undo and Redo return false.
    keepHistory_ = false;
    history_.reset();
}

THistorique* ImageDocument::MakeHistory()
{
    // The history gets the address of mask_, not the mask itself, so it follows whichever mask is
    // current when a size change or an undo replaces it. With keepHistory_ false, this returns
    // null.
    if (!history_ && keepHistory_)
        history_ = std::make_unique<THistorique>(*image_, &mask_);
    return history_.get();
}

std::unique_ptr<TFiltre> ImageDocument::Run(const commands::Command& command, const commands::Values& values,
                                            TColor background)
{
    // A command works on the image with its piece in place.
    SetDown();
    // A reshape closes any open gesture first. A null result leaves the image and mask untouched;
    // otherwise the new image gets a new mask of its own size and goes in as one ChangeSize step.
    if (command.reshape) {
        EndGesture();
        QImage reshaped = command.reshape(*image_, *mask_, values, background);
        if (!reshaped.isNull()) {
            auto mask = std::make_unique<TSelection>(reshaped.width(), reshaped.height());
            ChangeSize(std::move(reshaped), std::move(mask));
        }
        return nullptr;
    }
    // Only the mask's bounding rows are marked for undo. For example, a mask bounded by rows 10 to
    // 19 marks those 10 rows rather than the whole image. An empty mask changes nothing and makes
    // no step.
    if (command.selection == commands::SelectionRule::Fills) {
        // Only the rows the mask reaches change: only they are kept for undo.
        const QRect bounds = mask_->Bounds();
        if (bounds.isEmpty())
            return nullptr;
        BeginGesture();
        image_->WillWriteRows(bounds.top(), bounds.bottom());
        command.run(*image_, mask_.get(), values);
        EndGesture();
        emit Changed(bounds);
        return nullptr;
    }
    std::unique_ptr<TFiltre> made;
    // Any other command runs inside Change, so the whole image is one step, and the object it
    // returns is passed on to the caller.
    Change([&] { made = command.run(*image_, mask_.get(), values); });
    return made;
}

// On an exception, the step is still closed and the whole image is still signalled before the
// rethrow, so listeners redraw whatever was partly written.
void ImageDocument::Change(const std::function<void()>& change)
{
    THistorique* history = MakeHistory();
    if (history)
        history->BeginWhole();
    try {
        change();
    } catch (...) {
        if (history)
            history->EndWhole();
        emit Changed(Whole());
        throw;
    }
    if (history)
        history->EndWhole();
    emit Changed(Whole());
}

void ImageDocument::BeginGesture()
{
    if (THistorique* history = MakeHistory())
        history->BeginGesture();
}

void ImageDocument::EndGesture()
{
    // This never makes a history: with none, there is no gesture to close.
    if (history_)
        history_->EndGesture();
}

// False whenever there is no history, including after KeepNoHistory.
bool ImageDocument::Changing() const { return history_ && history_->GestureOpen(); }

void ImageDocument::Paste(const QImage& picture, QPoint at)
{
    // Clipping example: a 30x30 picture at (90,-10) on a 100x100 image gives the target columns 90
    // to 99 and rows 0 to 19. Image row y then reads picture row y+10, starting at picture column
    // 0.
    const QRect target = QRect(at, picture.size()) & Whole();
    if (target.isEmpty())
        return;
    // There is one mask byte per pixel. A pixel is copied only where its byte is non-zero, 3 bytes
    // at a time, so the picture must be packed 24-bit.
    std::uint8_t* const* mask = mask_->ReadRows();
    BeginGesture();
    image_->WillWriteRows(target.top(), target.bottom());
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const std::uint8_t* from = picture.constScanLine(y - at.y()) + 3 * qsizetype(target.left() - at.x());
        std::uint8_t* to = image_->ScanLine(y) + 3 * qsizetype(target.left());
        const std::uint8_t* allowed = mask[y] + target.left();
        for (int x = 0; x < target.width(); ++x)
            if (allowed[x])
                std::memcpy(to + 3 * x, from + 3 * x, 3);
    }
    EndGesture();
    emit Changed(target);
}

void ImageDocument::ChangeSize(QImage image, std::unique_ptr<TSelection> mask)
{
    // With a history, the history takes both and puts them in place as one undoable step. Without
    // one, the pixels are swapped in directly and the old ones are dropped with the local image.
    if (THistorique* history = MakeHistory()) {
        history->ChangeSize(std::move(image), std::move(mask));
    } else {
        image_->Exchange(image);
        mask_ = std::move(mask);
    }
    emit Resized();
}

void ImageDocument::Float(QImage picture, QPoint at)
{
    SetDown();
    // SetDown first places any piece already floating. A null picture then stops here, after that
    // piece is set down.
    if (picture.isNull())
        return;
    selectedBefore_ = SelectionBounds();
    floating_ = std::move(picture);
    floatingAt_ = at;
    // An empty liftedFrom_ marks a paste, so SetDown fills no hole.
    liftedFrom_ = QRect();
    mask_->Select(Landing());
    emit FloatingChanged(FloatingRect());
}

bool ImageDocument::Lift(TColor hole)
{
    SetDown();
    const QRect selected = SelectionBounds();
    if (selected.isEmpty())
        return false;
    floating_ = image_->Image().copy(selected);
    // QImage::copy returns a null image when it cannot allocate, so this is reported as an
    // allocation failure. The lifted pixels stay in the image until SetDown fills their place.
    if (floating_.isNull())
        throw std::bad_alloc();
    selectedBefore_ = selected;
    floatingAt_ = selected.topLeft();
    liftedFrom_ = selected;
    hole_ = hole;
    emit FloatingChanged(selected);
    return true;
}

// Example: on a 100x100 image, a 20x20 piece at (-30,10) covers columns -30 to -11. It meets no
// pixel, so Landing returns the whole image.
QRect ImageDocument::Landing() const
{
    // A piece wholly outside the image leaves every pixel editable, as a
    // rectangle that spans none does.
    const QRect landing = FloatingRect() & Whole();
    return landing.isEmpty() ? Whole() : landing;
}

void ImageDocument::MoveFloating(QPoint at)
{
    if (!Floating() || at == floatingAt_)
        return;
    const QRect before = FloatingRect();
    floatingAt_ = at;
    mask_->Select(Landing());
    // The signal covers both the old and the new rectangle, so both places are redrawn.
    emit FloatingChanged(before | FloatingRect());
}

void ImageDocument::DropFloating()
{
    if (!Floating())
        return;
    // While the piece floated, the image itself was never written, so only the mask and the
    // display change back; the shown area includes the hole so that it is redrawn.
    const QRect shown = FloatingRect() | liftedFrom_;
    floating_ = QImage();
    liftedFrom_ = QRect();
    mask_->Select(selectedBefore_);
    emit FloatingChanged(shown);
}

void ImageDocument::SetDown()
{
    if (!Floating())
        return;
    const QRect landing = Landing();
    const QRect shown = FloatingRect();
    const QRect target = shown & Whole();
    const QImage piece = std::move(floating_);
    floating_ = QImage();
    // From here on Floating() is false, so a further SetDown during this step returns at once.
    const QRect lifted = std::exchange(liftedFrom_, QRect());
    BeginGesture();
    if (!lifted.isEmpty()) {
        // The hole first, filled through the mask it was lifted from as
        // Suppr fills; then the piece, whole.
        mask_->Select(lifted);
        image_->WillWriteRows(lifted.top(), lifted.bottom());
        // The hole is filled through the Remplir command, with a mask set to exactly the lifted
        // rectangle and the colour given to Lift.
        commands::Find(commands::CommandId::Remplir).run(*image_, mask_.get(), {commands::ToRrggbb(hole_)});
    }
    // The piece is copied row by row without looking at the mask, so it lands whole within the
    // image's bounds.
    if (!target.isEmpty()) {
        image_->WillWriteRows(target.top(), target.bottom());
        for (int y = target.top(); y <= target.bottom(); ++y)
            std::memcpy(image_->ScanLine(y) + 3 * qsizetype(target.left()),
                        piece.constScanLine(y - floatingAt_.y()) + 3 * qsizetype(target.left() - floatingAt_.x()),
                        3 * std::size_t(target.width()));
    }
    // The piece stays selected where it landed; undo gives back the
    // selection from before it floated.
    mask_->Select(landing);
    // The history is given both selections, so undoing the step restores selectedBefore_ along
    // with the pixels.
    if (history_)
        history_->SelectionChanges(selectedBefore_, landing);
    EndGesture();
    emit FloatingChanged(shown | lifted);
    emit Changed(target | lifted);
}

bool ImageDocument::Undo()
{
    SetDown();
    const QSize before(Width(), Height());
    if (!history_ || !history_->Undo())
        return false;
    // The size before and after decides the signal: a changed size means a new mask, which
    // listeners learn of from Resized.
    if (QSize(Width(), Height()) != before)
        emit Resized();
    else
        emit Changed(Whole());
    return true;
}

bool ImageDocument::Redo()
{
    SetDown();
    const QSize before(Width(), Height());
    if (!history_ || !history_->Redo())
        return false;
    if (QSize(Width(), Height()) != before)
        emit Resized();
    else
        emit Changed(Whole());
    return true;
}

void ImageDocument::SelectAll() { mask_->SelectAll(); }

void ImageDocument::SelectRectangle(int anchorX, int anchorY, int x, int y)
{
    mask_->SelectRectangle(anchorX, anchorY, x, y);
}

QRect ImageDocument::SelectionBounds() const { return mask_->Bounds(); }

bool ImageDocument::Modified()
{
    SetDown();
    // No history means no change was ever made. Modified is non-const because it may set a piece
    // down and close a gesture.
    if (!history_)
        return false;
    // A gesture whose release never came (the text tool's dialog takes it) ends here.
    history_->EndGesture();
    return history_->Modified();
}

void ImageDocument::SaveAs(const QString& fileName, ImageFormat format, int quality)
{
    // The state is taken before writing, so a Write that throws leaves MarkSaved undone, with the
    // name and the saved state unchanged.
    const std::uint64_t written = StateToSave();
    Write(fileName, format, quality);
    MarkSaved(fileName, format, written);
}

void ImageDocument::Write(const QString& fileName, ImageFormat format, int quality) const
{
    SaveToFile(*image_, fileName, format, quality);
}

void ImageDocument::MarkSaved(const QString& fileName, ImageFormat format)
{
    MarkSaved(fileName, format, StateToSave());
}

std::uint64_t ImageDocument::StateToSave()
{
    SetDown();
    EndGesture();
    // The state is named by the history, made here when there is none yet.
    MakeHistory();
    return ChangeState();
}

void ImageDocument::MarkSaved(const QString& fileName, ImageFormat format, std::uint64_t written)
{
    // With an empty name, only the saved state moves; the document keeps its file and format.
    if (!fileName.isEmpty()) {
        fileName_ = fileName;
        image_->WrittenAs(format);
    }
    if (THistorique* history = MakeHistory())
        history->MarkSaved(written);
}

void ImageDocument::MarkRecovered(const QString& fileName)
{
    fileName_ = fileName;
    // MarkUnsaved makes Unsaved and Modified report a change, even though no edit has been made
    // yet.
    if (THistorique* history = MakeHistory())
        history->MarkUnsaved();
}

std::uint64_t ImageDocument::ChangeState() const { return history_ ? history_->State() : 0; }

// Unlike Modified, this neither sets a piece down nor closes a gesture, so it can be polled while
// a gesture is open.
bool ImageDocument::Unsaved() const { return history_ && history_->Modified(); }
