/*
 * Writes recovery copies of unsaved open documents into a session folder made for each run and
 * locked while the run lasts. Every second, Poll tracks each open document in entries_ under a
 * number that is never reused, and starts one Job at a time once an entry is due. CopySlice copies
 * about 4 MiB of rows per timer event so the interface keeps responding, abandons the job if the
 * document changes, and hands the finished copy to a single writer thread. That thread reports
 * through the queued CopyWritten signal to Written. CopyEverythingNow skips this path and writes
 * at once; EndNormally deletes the session.
 */
#include "model/Recovery.h"

#include "codecs/AtomicFile.h"
#include "codecs/ImageFile.h"
#include "model/ImageDocument.h"
#include "model/OpenDocuments.h"
#include "raster/Exception.h"
#include "raster/HugePages.h"
#include "raster/TBitmap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <algorithm>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

// Bytes of pixels copied between two events: about 2 ms of copying.
constexpr qsizetype kSliceBytes = qsizetype(4) << 20;

// A description larger than this is not one of ours.
constexpr qint64 kMaxDescriptionBytes = 64 * 1024;

// What a copy's description says: the image's file, the folder the program
// runs in (for a name recorded relative to it), the time, the size.
QByteArray describe(const QString& fileName, int width, int height)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("fichier"), fileName},
                           {QStringLiteral("dossier"), QDir::currentPath()},
                           {QStringLiteral("heure"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("largeur"), width},
                           {QStringLiteral("hauteur"), height}})
        .toJson();
}

// Writes a copy: the image first, since a copy is offered only once its
// description is there. Returns why not; empty when written.
QString writeCopy(const QImage& image, const QByteArray& description, const QString& imagePath,
                  const QString& descriptionPath)
{
    try {
        WriteImageFile(image, imagePath, ImageFormat::Bmp);
        AtomicFile file(descriptionPath, QStringLiteral("Impossible d'écrire « %1 »").arg(descriptionPath));
        file.write(description);
        file.Commit();
    } catch (const ERasterError& error) {
        // Failures come back as text, so the task on the writer thread ends with a message rather
        // than an exception of these kinds.
        return error.Message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("mémoire insuffisante.");
    }
    return QString();
}

} // namespace

// A copy under way: the state and size at its start, the next row to copy, and a buffer of stride
// times height bytes.
struct TRecovery::Job {
    QPointer<ImageDocument> document;
    int number = 0;
    std::uint64_t state = 0;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;
    LargeBuffer<std::uint8_t> pixels;
    int row = 0;
    QString fileName;
};

QString TRecovery::DefaultFolder()
{
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules require, and the
    // default under the home folder is used instead.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/velmora/recovery");
}

TRecovery::TRecovery(const QString& folder, QObject* parent) : QObject(parent), folder_(folder)
{
    clock_.start();
    // With one writer thread, copies are written one after another. A single-shot slice timer with
    // a zero interval gives one slice per pass of the event loop.
    writer_.setMaxThreadCount(1);
    poll_.setInterval(1000);
    connect(&poll_, &QTimer::timeout, this, &TRecovery::Poll);
    poll_.start();
    slice_.setSingleShot(true);
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, &TRecovery::CopySlice);
    // Reported by the writer's thread, handled on this one.
    connect(this, &TRecovery::CopyWritten, this, &TRecovery::Written, Qt::QueuedConnection);
}

TRecovery::~TRecovery()
{
    poll_.stop();
    slice_.stop();
    job_.reset();
    // The writer's task captures this, so the destructor waits for it before members go.
    writer_.waitForDone();
    ReleaseLeft(false);
}

void TRecovery::SetInterval(int milliseconds) { interval_ = milliseconds; }

QString TRecovery::ImagePath(int number) const { return session_ + QStringLiteral("/image-%1.bmp").arg(number); }

QString TRecovery::DescriptionPath(int number) const { return session_ + QStringLiteral("/image-%1.json").arg(number); }

void TRecovery::Warn(const QString& cause)
{
    // During CopyEverythingNow, causes are collected for its caller instead of being signalled,
    // and they do not use up the single warning.
    if (failures_) {
        failures_->append(cause);
        return;
    }
    // One warning a run: the program goes on without copies.
    if (warned_)
        return;
    warned_ = true;
    emit Warning(QStringLiteral("Les copies de récupération ne peuvent pas être écrites dans « %1 » : %2\n"
                                "Velmora continue sans elles.")
                     .arg(folder_, cause));
}

bool TRecovery::EnsureSession()
{
    if (!session_.isEmpty())
        return true;
    if (!QDir().mkpath(folder_)) {
        Warn(QStringLiteral("le dossier ne peut pas être créé."));
        return false;
    }
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The session name is the process id followed by 8 hex digits from the random generator. Both
    // the folder and the session are readable by the owner only.
    const QString path = folder_ + QStringLiteral("/%1-%2")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // The lock comes first: a folder is never seen without its lock while its
    // program runs.
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".verrou"));
    // With a stale time of 0 and a wait of 0, tryLock never waits for another holder.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0) || !QDir().mkdir(path)) {
        Warn(QStringLiteral("le dossier ne peut pas être écrit."));
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    lock_ = std::move(lock);
    session_ = path;
    return true;
}

void TRecovery::Poll()
{
    const qint64 now = clock_.elapsed();
    ForgetClosed(false);
    for (ImageDocument* document : opendocuments::Documents()) {
        auto it = entries_.find(document);
        // For a saved document, the copy goes and due is reset, so the next change again waits a
        // full interval.
        if (!document->Unsaved()) {
            if (it != entries_.end() && it->second.document == document) {
                RemoveCopy(it->second);
                it->second.due = -1;
            }
            continue;
        }
        Entry& entry = EntryFor(document, it);
        if (entry.document != document || (entry.hasCopy && entry.copied == document->ChangeState()))
            continue;
        // The first copy comes an interval after the first change, the next
        // ones an interval after the previous one began.
        if (entry.due < 0)
            entry.due = now + interval_;
        else if (now >= entry.due && !job_ && !entry.writing && !document->Changing())
            Start(entry);
    }
}

void TRecovery::ForgetClosed(bool evenWriting)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry still being written stays unless evenWriting, so that Written can still find it
        // by number.
        if (!it->second.document && (evenWriting || !it->second.writing)) {
            RemoveCopy(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

TRecovery::Entry& TRecovery::EntryFor(ImageDocument* document, std::map<ImageDocument*, Entry>::iterator it)
{
    if (it == entries_.end()) {
        Entry entry;
        entry.document = document;
        // Numbers only grow, so a closed document's files are never reused by another entry.
        entry.number = nextNumber_++;
        it = entries_.emplace(document, entry).first;
    }
    return it->second;
}

void TRecovery::Start(Entry& entry)
{
    // due moves on before anything can fail, so a failure is retried an interval later rather than
    // on every poll.
    entry.due = clock_.elapsed() + interval_;
    if (!EnsureSession())
        return;
    TBitmap* bitmap = &entry.document->Image();
    auto job = std::make_unique<Job>();
    job->document = entry.document;
    job->number = entry.number;
    job->state = entry.document->ChangeState();
    job->width = bitmap->Width();
    job->height = bitmap->Height();
    job->stride = bitmap->Image().bytesPerLine();
    job->fileName = entry.document->FileName();
    const qsizetype bytes = job->stride * job->height;
    const QStorageInfo storage(session_);
    // A copy needs its size plus 1 MiB free. For example, a 4000x3000 image with a stride of 12000
    // needs 36,000,000 bytes, and the warning then says 36 Mo.
    if (storage.isValid() && storage.bytesAvailable() < bytes + (qint64(1) << 20)) {
        Warn(QStringLiteral("pas assez de place sur le disque pour une image de %1 Mo.")
                 .arg((bytes + 999999) / 1000000));
        return;
    }
    job->pixels = AllocateLargeArray<std::uint8_t>(size_t(bytes));
    if (!job->pixels) {
        Warn(QStringLiteral("mémoire insuffisante pour copier l'image."));
        return;
    }
    job_ = std::move(job);
    slice_.start();
}

void TRecovery::CopySlice()
{
    if (!job_)
        return;
    Job& job = *job_;
    ImageDocument* document = job.document;
    const TBitmap* bitmap = document ? &document->Image() : nullptr;
    // A change since the copy began: it would mix two states; it is taken again later.
    if (!bitmap || document->ChangeState() != job.state || document->Changing() || bitmap->Width() != job.width ||
        bitmap->Height() != job.height) {
        job_.reset();
        return;
    }
    // Example: a stride of 12000 gives 4194304/12000 = 349 rows per slice. A single row larger
    // than 4 MiB still gives 1 row. Only 3*width bytes of each row are copied.
    const int rows = int(std::max<qsizetype>(1, kSliceBytes / job.stride));
    const int end = std::min(job.height, job.row + rows);
    for (; job.row < end; ++job.row)
        std::memcpy(job.pixels.get() + job.row * job.stride, bitmap->ScanLine(job.row), size_t(3) * size_t(job.width));
    if (job.row < job.height) {
        slice_.start();
        return;
    }

    // The QImage takes the block and frees it through its cleanup function once the last copy of
    // that image is gone, including the copy captured by the writer's task.
    std::uint8_t* memory = job.pixels.release();
    const QImage image(
        memory, job.width, job.height, job.stride, QImage::Format_BGR888, [](void* block) { std::free(block); },
        memory);
    const QByteArray description = describe(job.fileName, job.width, job.height);
    const QString imagePath = ImagePath(job.number);
    const QString descriptionPath = DescriptionPath(job.number);
    const int number = job.number;
    const std::uint64_t state = job.state;
    // The writing flag keeps RemoveCopy, ForgetClosed and Poll away from this entry until Written
    // clears it.
    if (auto it = entries_.find(document); it != entries_.end())
        it->second.writing = true;
    job_.reset();
    writer_.start([this, image, description, imagePath, descriptionPath, number, state] {
        // The writer gives way to the user interface when both want a core.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
        emit CopyWritten(number, state, writeCopy(image, description, imagePath, descriptionPath));
    });
}

void TRecovery::Written(int number, quint64 state, const QString& failure)
{
    // Entries are matched by number, since the document may be gone by now. On failure, hasCopy
    // and copied keep their earlier values.
    for (auto& [document, entry] : entries_) {
        if (entry.number != number)
            continue;
        entry.writing = false;
        if (!failure.isEmpty()) {
            Warn(failure);
            return;
        }
        ++written_;
        entry.hasCopy = true;
        entry.copied = state;
        // Saved, dropped or closed while the copy was written.
        if (!entry.document || !entry.document->Unsaved())
            RemoveCopy(entry);
        return;
    }
}

void TRecovery::RemoveCopy(Entry& entry)
{
    // While a write is under way the files may still be appearing, so Written removes them later.
    // The description goes first, since a copy is offered only when its description is there.
    if (entry.writing || session_.isEmpty())
        return;
    QFile::remove(DescriptionPath(entry.number));
    QFile::remove(ImagePath(entry.number));
    entry.hasCopy = false;
    entry.copied = 0;
}

bool TRecovery::Busy() const
{
    if (job_)
        return true;
    for (const auto& [document, entry] : entries_)
        if (entry.writing)
            return true;
    return false;
}

void TRecovery::WaitIdle()
{
    // Events are processed so that the queued CopyWritten reaches Written and clears writing;
    // without this, Busy would stay true.
    while (Busy()) {
        writer_.waitForDone(50);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void TRecovery::EndNormally()
{
    poll_.stop();
    slice_.stop();
    job_.reset();
    writer_.waitForDone();
    entries_.clear();
    // The folder is removed while the lock is still held, and the lock is released only after.
    if (!session_.isEmpty())
        QDir(session_).removeRecursively();
    lock_.reset();
    session_.clear();
}

QStringList TRecovery::CopyEverythingNow()
{
    poll_.stop();
    slice_.stop();
    job_.reset();
    writer_.waitForDone();
    QStringList failures;
    failures_ = &failures;
    // What the writer finished counts before anything is decided.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    ForgetClosed(true);
    for (ImageDocument* document : opendocuments::Documents()) {
        // A stroke under way is part of what the window shows.
        document->EndGesture();
        if (!document->Unsaved())
            continue;
        auto it = entries_.find(document);
        Entry& entry = EntryFor(document, it);
        const std::uint64_t state = document->ChangeState();
        if ((entry.hasCopy && entry.copied == state) || !EnsureSession())
            continue;
        // Read where it is: nothing changes the image while this runs, and a
        // save under way only reads it too.
        const TBitmap& bitmap = document->Image();
        // The image is wrapped in place with its row stride rather than copied, and writeCopy
        // reads it from this thread.
        const QImage image(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(),
                           QImage::Format_BGR888);
        const QString failure = writeCopy(image, describe(document->FileName(), bitmap.Width(), bitmap.Height()),
                                          ImagePath(entry.number), DescriptionPath(entry.number));
        if (!failure.isEmpty()) {
            failures << failure;
            continue;
        }
        ++written_;
        entry.hasCopy = true;
        entry.copied = state;
    }
    failures_ = nullptr;
    return failures;
}

void TRecovery::DropCopiesOfSaved()
{
    // Entries stay in place; only the files of closed or saved documents are removed.
    for (auto& [document, entry] : entries_)
        if (!entry.document || !entry.document->Unsaved())
            RemoveCopy(entry);
}
