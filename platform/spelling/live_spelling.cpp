#include "platform/spelling/live_spelling.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/spell_checker.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

struct LiveSpelling::Worker {
    LiveSpelling* owner;
    WordTestMaker maker;
    std::mutex mutex;
    std::condition_variable wake;
    QStringList job;
    bool hasJob = false;
    bool stop = false;
    bool remake = false;
    std::thread thread;

    Worker(LiveSpelling* o, WordTestMaker m) : owner(o), maker(std::move(m))
    {
        thread = std::thread([this] { loop(); });
    }

    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }

    void post(QStringList words, bool newTest)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            job = std::move(words);
            hasJob = true;
            remake = remake || newTest;
        }
        wake.notify_all();
    }

    void loop()
    {
        WordTest test;
        std::unique_ptr<SpellChecker> checker;
        auto make = [&] {
            if (maker) {
                test = maker();
            } else {
                checker = std::make_unique<SpellChecker>();
                test = [&checker](const QString& word) { return checker->check(word); };
            }
        };
        make();
        for (;;) {
            QStringList words;
            bool again = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stop || hasJob; });
                if (stop)
                    return;
                words = std::move(job);
                hasJob = false;
                again = remake;
                remake = false;
            }
            if (again)
                make();
            QList<bool> results;
            results.reserve(words.size());
            for (const QString& word : words) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (stop)
                        return;
                }
                results.append(test(word));
            }
            LiveSpelling* target = owner;
            // Events queued to an object that is gone are dropped; the owner
            // joins this thread before it goes.
            QMetaObject::invokeMethod(
                target, [target, words, results] { target->delivered(words, results); }, Qt::QueuedConnection);
        }
    }
};

namespace {

void drawWave(QPainter& painter, qreal left, qreal right, qreal y)
{
    QPainterPath path;
    path.moveTo(left, y);
    bool up = true;
    for (qreal x = left + 2; x <= right + 0.5; x += 2) {
        path.lineTo(x, up ? y - 2 : y);
        up = !up;
    }
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}  // namespace

LiveSpelling::LiveSpelling(RichEdit* editor, WordTestMaker maker)
    : QObject(editor), editor_(editor), worker_(std::make_unique<Worker>(this, std::move(maker)))
{
    auto previousChange = editor_->onChange;
    editor_->onChange = [this, previousChange] {
        if (previousChange)
            previousChange();
        stale_ = true;
        schedule();
    };
    auto previousPainted = editor_->onTextPainted;
    editor_->onTextPainted = [this, previousPainted](const RichItem& item, const QString& text, const QRect& rect,
                                                     QPainter& painter) {
        if (previousPainted)
            previousPainted(item, text, rect, painter);
        if (!enabled_ || editor_->isReadOnly())
            return;
        if (stale_)
            schedule();
        // The box's words, split as the document's words are.
        RichItems one;
        one.addParagraph(text, item.styleNo, 0);
        const QFontMetricsF metrics(painter.font());
        painter.save();
        painter.resetTransform();
        enumerateWords(one, [&](const DocumentWord& word) {
            if (!isMarked(word.text))
                return;
            const qreal left = rect.left() + metrics.horizontalAdvance(text.left(word.offset));
            const qreal right = rect.left() + metrics.horizontalAdvance(text.left(word.offset + word.text.size()));
            drawWave(painter, left, right, rect.bottom());
        });
        painter.restore();
    };
    schedule();
}

LiveSpelling::~LiveSpelling()
{
    worker_.reset();
}

void LiveSpelling::recheck()
{
    known_.clear();
    remake_ = true;
    stale_ = true;
    schedule();
}

void LiveSpelling::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on) {
        stale_ = true;
        schedule();
    }
    editor_->viewport()->update();
}

bool LiveSpelling::shows() const
{
    return enabled_ && !editor_->isReadOnly();
}

bool LiveSpelling::isMarked(const QString& word) const
{
    if (!shows())
        return false;
    auto it = known_.constFind(word);
    return it != known_.constEnd() && !it.value() && !(alsoAccepted && alsoAccepted(word));
}

int LiveSpelling::rejectedCount() const
{
    int count = 0;
    for (bool accepted : known_)
        count += accepted ? 0 : 1;
    return count;
}

void LiveSpelling::schedule()
{
    if (pending_ || !shows())
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { run(); });
}

void LiveSpelling::run()
{
    pending_ = false;
    if (!shows() || waiting_)
        return;  // a run follows the worker's delivery while stale
    stale_ = false;
    QStringList fresh;
    QSet<QString> seen;
    enumerateWords(editor_->document().items, [&](const DocumentWord& word) {
        if (!known_.contains(word.text) && !seen.contains(word.text)) {
            seen.insert(word.text);
            fresh.append(word.text);
        }
    });
    if (fresh.isEmpty()) {
        editor_->viewport()->update();
        if (onChecked)
            onChecked();
        return;
    }
    waiting_ = true;
    worker_->post(std::move(fresh), remake_);
    remake_ = false;
}

void LiveSpelling::delivered(const QStringList& words, const QList<bool>& results)
{
    waiting_ = false;
    if (!remake_)  // results of a test that recheck() dropped are stale
        for (qsizetype i = 0; i < words.size() && i < results.size(); ++i)
            known_.insert(words[i], results[i]);
    editor_->viewport()->update();
    if (stale_)
        schedule();
    if (onChecked)
        onChecked();
}
