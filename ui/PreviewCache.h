#pragma once
// Small previews of captured pictures for the history window. A preview is
// made from its file only when asked for (the list asks for the rows it
// paints), on a worker thread, scaled down while the file is read, and kept
// in memory; the least recently used go first. The newest requests are
// served first and old ones are dropped, so a list scrolled fast makes
// previews for where it stopped, not for every row it passed. A file that
// is missing or cannot be read gets the placeholder: its preview is made
// once and not tried again while it is kept.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <deque>
#include <mutex>
#include <optional>

class PreviewCache : public QObject {
    Q_OBJECT
public:
    // Previews fit into `bounds`, keeping the picture's proportions; at most
    // `keep` are held.
    explicit PreviewCache(QSize bounds, int keep = 500, QObject* parent = nullptr);
    // Waits for the file being read now; the others are dropped.
    ~PreviewCache() override;

    // The preview of `path` (the placeholder for a file that cannot be
    // read); none yet while it is being made: previewReady follows.
    std::optional<QImage> preview(const QString& path);
    QSize bounds() const { return bounds_; }
    const QImage& placeholder() const { return placeholder_; }

    // The preview of the picture in `path` made as the worker makes it;
    // a null image when the file cannot be read.
    static QImage readScaled(const QString& path, QSize bounds);

signals:
    void previewReady(const QString& path);

private:
    void request(const QString& path);
    void readNewest();  // on the worker
    void made(const QString& path, const QImage& image);

    QSize bounds_;
    QImage placeholder_;
    QCache<QString, QImage> images_;
    QSet<QString> asked_;  // requested and not made yet (GUI thread)

    std::mutex mutex_;
    std::deque<QString> waiting_;  // newest at the back; shared with the worker
    QThreadPool worker_;           // last: gone before what it uses
};
