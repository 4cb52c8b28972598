/*
 * Collects new words on the GUI thread, has a worker thread test them and draws waves under the
 * rejected ones. Edits and painted unknown words lead to schedule(), which queues one run(); that
 * walks the whole document or the changed paragraphs and posts the words missing from known_. The
 * answers return through a queued call to delivered(), which fills known_ and repaints, so that
 * paintMarks() finds them. The job and its flags cross threads under the worker's mutex, while
 * known_ and the other bookkeeping stay on the GUI thread.
 */
#include "platform/spelling/live_spelling.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/document_editing.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/spell_checker.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds the thread and a single job slot that post() fills and loop() empties. One slot is enough
// because run() posts nothing while waiting_ is set, so a job is answered before the next one
// comes.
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
        // Started in the body, when the mutex, the condition and the flags are all constructed,
        // because loop() uses them at once.
        thread = std::thread([this] { loop(); });
    }

    ~Worker()
    {
        {
            // Setting stop under the mutex keeps the worker from missing it between testing its
            // wait condition and falling asleep. join() then waits for the word being tested or
            // the test being made, not for the rest of the list.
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
            // A request for a new test stays set until the worker takes it, even if a later post
            // does not ask for one.
            remake = remake || newTest;
        }
        wake.notify_all();
    }

    void loop()
    {
        WordTest test;
        std::unique_ptr<SpellChecker> checker;
        // Runs on the worker thread, once at the start and again when a job asks for it. The
        // default test refers to the local checker, so both must live as long as the loop.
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
                // The job is moved out under the lock and tested without it, so post() does not
                // block the GUI thread during a slow test.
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
                    // Looking at stop before each word lets the destructor end a long list early;
                    // the results so far are dropped.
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

// Draws a zigzag with a point every 2 units: from 10 to 16 it goes through y at 10, y - 2 at 12, y
// at 14 and y - 2 at 16.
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

// Characters that may continue a word across a box's edge (the document's
// word enumerator decides the words; this only gathers enough around a box).
bool mayContinueWord(QChar c)
{
    // A surrogate is half of a character stored as two QChars and is no letter by itself, so it is
    // accepted here to keep such characters whole.
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == QLatin1Char('\'') || c == QChar(0x2019);
}

// The list and index of an item of the document (table cells searched).
std::optional<std::pair<const RichItems*, int>> findItem(const RichItems& items, const RichItem* item)
{
    // The item is found by its address, not by its content, so it must be the document's own
    // object and not a copy. std::less gives a defined order even for pointers into different
    // arrays, which a plain < does not.
    const std::vector<RichItem>& all = items.items();
    if (!all.empty()) {
        const std::less<const RichItem*> before;
        if (!before(item, all.data()) && before(item, all.data() + all.size()))
            return std::make_pair(&items, static_cast<int>(item - all.data()));
    }
    for (const RichItem& candidate : all) {
        if (candidate.kind != ItemKind::Table || !candidate.table)
            continue;
        const RichTable& table = *candidate.table;
        for (int row = 0; row < table.rows(); ++row)
            for (int col = 0; col < table.cols(); ++col)
                if (auto found = findItem(table.cell(row, col).items, item))
                    return found;
    }
    return std::nullopt;
}

// The word characters of the text items of one line next to item index of
// items, before it (towards the line start) or after it.
QString neighbourWordText(const RichItems& items, int index, bool before)
{
    // With the items "un", "believ" and "able" on one line, index 1 gives "un" before and "able"
    // after.
    QString out;
    for (int i = before ? index - 1 : index + 1; i >= 0 && i < items.count(); i += before ? -1 : 1) {
        const RichItem& item = items[i];
        // A line start between the two ends the word.
        if (startsLine(before ? items[i + 1] : item) || item.kind != ItemKind::Text)
            break;
        const QString& text = item.text;
        int n = 0;
        if (before) {
            while (n < text.size() && mayContinueWord(text[text.size() - 1 - n]))
                ++n;
            out.prepend(text.right(n));
        } else {
            while (n < text.size() && mayContinueWord(text[n]))
                ++n;
            out.append(text.left(n));
        }
        // The walk goes on to the next item only if this one consisted wholly of word characters;
        // otherwise the word ends inside it.
        if (n < text.size())
            break;
    }
    return out;
}

}  // namespace

LiveSpelling::LiveSpelling(RichEdit* editor, WordTestMaker maker)
    : QObject(editor), editor_(editor), worker_(std::make_unique<Worker>(this, std::move(maker)))
{
    // The handler set earlier is copied and called first, so the owner's own reaction to a change
    // still happens.
    auto previousChange = editor_->onChange;
    editor_->onChange = [this, previousChange] {
        if (previousChange)
            previousChange();
        changed();
    };
    auto previousPainted = editor_->onTextPainted;
    editor_->onTextPainted = [this, previousPainted](const RichItem& item, const QString& text, int start,
                                                     const QRect& rect, QPainter& painter) {
        if (previousPainted)
            previousPainted(item, text, start, rect, painter);
        if (!shows())
            return;
        // Changes made while marks were hidden are recorded, but schedule() queues nothing then.
        // The first paint after the editor stops being read-only picks them up here.
        if (stale())
            schedule();
        paintMarks(item, text, start, rect, painter);
    };
    schedule();
}

LiveSpelling::~LiveSpelling()
{
    // Joins the thread while this object is still whole, since the worker may be about to queue a
    // call to it.
    worker_.reset();
}

void LiveSpelling::changed()
{
    // Several edits can come before the queued run(), so their ranges are combined into one.
    // Without a known range, the next run walks everything.
    if (const auto change = editor_->lastChange()) {
        const DocumentEditor::TopChange made{change->first, change->oldEnd, change->newEnd};
        if (dirty_) {
            const auto all = DocumentEditor::combine({dirty_->first, dirty_->oldEnd, dirty_->newEnd}, made);
            dirty_ = Range{all.first, all.oldEnd, all.newEnd};
        } else {
            dirty_ = Range{made.first, made.oldEnd, made.newEnd};
        }
    } else {
        whole_ = true;
    }
    schedule();
}

void LiveSpelling::paintMarks(const RichItem& item, const QString& text, int start, const QRect& rect,
                              QPainter& painter)
{
    // The box's text with the word characters around it, in the item and,
    // at the item's edges, in the text items next to it on the line: a word
    // partly in bold is looked up and marked whole. When the box shows the
    // item's text changed (capitals), the box's own words are taken.
    QString context = text;
    // For a box showing "believ" at start 2 of the item "unbelievable", before is "un", after is
    // "able", from is 2 and to is 8.
    int from = 0;
    const QString& own = item.text;
    if (start >= 0 && start + text.size() <= own.size()
        && QStringView(own).mid(start, text.size()).compare(text, Qt::CaseInsensitive) == 0) {
        int left = start;
        while (left > 0 && mayContinueWord(own[left - 1]))
            --left;
        int right = start + static_cast<int>(text.size());
        while (right < own.size() && mayContinueWord(own[right]))
            ++right;
        QString before = own.mid(left, start - left);
        QString after = own.mid(start + text.size(), right - start - text.size());
        const bool atStart = left == 0 && !text.isEmpty() && mayContinueWord(text.front());
        const bool atEnd = right == own.size() && !text.isEmpty() && mayContinueWord(text.back());
        // The document is searched only when word characters reach from the box to the item's
        // edge, as only then can a neighbouring item continue the word.
        if (atStart || atEnd) {
            if (const auto found = findItem(editor_->document().items, &item)) {
                if (atStart)
                    before.prepend(neighbourWordText(*found->first, found->second, true));
                if (atEnd)
                    after.append(neighbourWordText(*found->first, found->second, false));
            }
        }
        context = before + own.mid(start, text.size()) + after;
        from = static_cast<int>(before.size());
    }
    RichItems one;
    one.addParagraph(context, item.styleNo, 0);
    const QFontMetricsF metrics(painter.font());
    const int to = from + static_cast<int>(text.size());
    // The waves are drawn without the painter's transform; the saved state gives the caller back
    // its transform, pen and brush.
    painter.save();
    painter.resetTransform();
    bool queued = false;
    enumerateWords(one, [&](const DocumentWord& word) {
        const int wordEnd = word.offset + static_cast<int>(word.text.size());
        // Words lying wholly in the gathered surroundings are not in this box and are skipped.
        if (wordEnd <= from || word.offset >= to)
            return;
        if (!known_.contains(word.text)) {
            // asked_ keeps repeated paints from queuing the same word again; painted_ hands it to
            // the next run().
            if (!asked_.contains(word.text)) {
                asked_.insert(word.text);
                painted_.append(word.text);
                queued = true;
            }
            return;
        }
        if (!isMarked(word.text))
            return;
        // The word is cut to the box: for "unbelievable" at 0 to 12 and a box at 2 to 8, a is 0
        // and b is 6, so the whole box is underlined.
        const int a = std::max(word.offset, from) - from;
        const int b = std::min(wordEnd, to) - from;
        const qreal x1 = rect.left() + metrics.horizontalAdvance(text.left(a));
        const qreal x2 = rect.left() + metrics.horizontalAdvance(text.left(b));
        drawWave(painter, x1, x2, rect.bottom());
    });
    painter.restore();
    if (queued)
        schedule();
}

void LiveSpelling::recheck()
{
    // A job may still be with the worker; remake_ then makes delivered() discard its answers, and
    // the run scheduled from there posts the words again with a new test.
    known_.clear();
    asked_.clear();
    painted_.clear();
    remake_ = true;
    whole_ = true;
    schedule();
}

void LiveSpelling::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on) {
        // Results in known_ survive switching off, so the full walk sends only words without an
        // answer to the worker.
        whole_ = true;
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
    // A word without an answer yet is unmarked, and alsoAccepted is asked only about rejected
    // ones.
    auto it = known_.constFind(word);
    return it != known_.constEnd() && !it.value() && !(alsoAccepted && alsoAccepted(word));
}

int LiveSpelling::rejectedCount() const
{
    // Counts distinct words in known_, including those since deleted from the document and those
    // alsoAccepted lets pass.
    int count = 0;
    for (bool accepted : known_)
        count += accepted ? 0 : 1;
    return count;
}

void LiveSpelling::schedule()
{
    if (pending_ || !shows())
        return;
    // The zero timer fires once control is back in the event loop, so all edits and painted words
    // until then share one run.
    pending_ = true;
    QTimer::singleShot(0, this, [this] { run(); });
}

void LiveSpelling::run()
{
    pending_ = false;
    if (!shows() || waiting_)
        return;  // a run follows the worker's delivery while stale
    QStringList fresh;
    QSet<QString> seen;
    auto take = [&](const QString& word) {
        if (!known_.contains(word) && !seen.contains(word)) {
            seen.insert(word);
            fresh.append(word);
        }
    };
    auto visit = [&](const DocumentWord& word) { take(word.text); };
    const RichItems& items = editor_->document().items;
    if (whole_) {
        enumerateWords(items, visit);
        walked_ += items.count();
    } else if (dirty_) {
        // The paragraphs holding the changed items (a word never runs over a
        // line start).
        int first = std::clamp(dirty_->first, 0, items.count());
        int end = std::clamp(dirty_->newEnd, first, items.count());
        // Widens the range to whole paragraphs: with line starts at items 4 and 7, a change of 5
        // up to 6 becomes 4 up to 7. If the end of the document was deleted, first steps back from
        // the item count to the last line start.
        while (first > 0 && (first >= items.count() || !startsLine(items[first])))
            --first;
        while (end < items.count() && !startsLine(items[end]))
            ++end;
        // Removing whole paragraphs can leave an empty range at a line start, with no words to
        // walk.
        if (first < end) {
            RichItems part;
            part.replace(0, 0, std::vector<RichItem>(items.items().begin() + first, items.items().begin() + end));
            enumerateWords(part, visit);
            walked_ += end - first;
        }
    }
    for (const QString& word : std::as_const(painted_))
        take(word);
    whole_ = false;
    dirty_.reset();
    painted_.clear();
    // From here asked_ holds exactly the words of this job, so painting them meanwhile does not
    // queue them again.
    asked_ = seen;
    // With nothing to test no delivery will follow, so the repaint and onChecked happen here, and
    // remake_ stays set for the next job.
    if (fresh.isEmpty()) {
        editor_->viewport()->update();
        if (onChecked)
            onChecked();
        return;
    }
    waiting_ = true;
    worker_->post(std::move(fresh), remake_);
    // Cleared once the job carries the request, so a set remake_ in delivered() means that
    // recheck() was called after this post.
    remake_ = false;
}

void LiveSpelling::delivered(const QStringList& words, const QList<bool>& results)
{
    waiting_ = false;
    if (!remake_)  // results of a test that recheck() dropped are stale
        for (qsizetype i = 0; i < words.size() && i < results.size(); ++i)
            known_.insert(words[i], results[i]);
    // Released even when the answers were dropped, so that painting can ask for these words again.
    for (const QString& word : words)
        asked_.remove(word);
    editor_->viewport()->update();
    // run() returns early while a job is out, leaving its flags set; that waiting work is started
    // now.
    if (stale())
        schedule();
    if (onChecked)
        onChecked();
}
