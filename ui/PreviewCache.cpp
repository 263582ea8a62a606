#include "ui/PreviewCache.h"

#include <QImageReader>
#include <QPainter>

namespace {

// How many requests may wait; older ones were scrolled past.
constexpr size_t kWaitingAtMost = 48;

// A grey frame with a cross: the picture is not there.
QImage makePlaceholder(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xE4, 0xE4, 0xE4));
    QPainter p(&image);
    p.setPen(QColor(0x9A, 0x9A, 0x9A));
    const QRect r = image.rect().adjusted(0, 0, -1, -1);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    return image;
}

}  // namespace

PreviewCache::PreviewCache(QSize bounds, int keep, QObject* parent)
    : QObject(parent), bounds_(bounds), placeholder_(makePlaceholder(bounds))
{
    images_.setMaxCost(keep);
    // One reader: previews come in the order they are wanted, and the disk
    // is not shared with the rest of the program more than needed.
    worker_.setMaxThreadCount(1);
}

PreviewCache::~PreviewCache()
{
    {
        std::lock_guard lock(mutex_);
        waiting_.clear();
    }
    worker_.waitForDone();
}

std::optional<QImage> PreviewCache::preview(const QString& path)
{
    if (const QImage* image = images_.object(path)) return image->isNull() ? placeholder_ : *image;
    request(path);
    return std::nullopt;
}

void PreviewCache::request(const QString& path)
{
    if (asked_.contains(path)) return;
    asked_.insert(path);
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(path);
        if (waiting_.size() > kWaitingAtMost) {
            asked_.remove(waiting_.front());  // asked for again when painted again
            waiting_.pop_front();
        }
    }
    worker_.start([this] { readNewest(); });
}

void PreviewCache::readNewest()
{
    QString path;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) return;  // taken by an earlier run, or dropped
        path = waiting_.back();
        waiting_.pop_back();
    }
    const QImage image = readScaled(path, bounds_);
    QMetaObject::invokeMethod(
        this, [this, path, image] { made(path, image); }, Qt::QueuedConnection);
}

QImage PreviewCache::readScaled(const QString& path, QSize bounds)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()) return {};
    // A JPEG is decoded at a fraction of its size already, which makes a
    // screen-sized file cheap to preview.
    const QSize fitted = full.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    reader.setScaledSize(fitted);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != fitted) image = image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

void PreviewCache::made(const QString& path, const QImage& image)
{
    asked_.remove(path);
    images_.insert(path, new QImage(image), 1);
    emit previewReady(path);
}
