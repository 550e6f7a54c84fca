#include "import/readahead.h"

#include <chrono>

ReadAhead::ReadAhead(Reading reading, ReadAheadBounds bounds)
    : m_bounds(bounds)
    , m_thread([this, reading = std::move(reading)] { run(reading); })
{
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

qsizetype ReadAhead::bytesOf(const ReadRow &row)
{
    const Question &q = row.question;
    qsizetype chars = 0;
    for (const QString *text : {&q.题号, &q.题干, &q.A, &q.B, &q.C, &q.D, &q.E, &q.F, &q.答案,
                                &q.知识点, &q.解析, &q.出处})
        chars += text->size();
    qsizetype bytes = 0;
    for (const RichField &field : row.rich.fields) {
        for (const TextRun &run : field.runs)
            chars += run.text.size();
        for (const Picture &picture : field.pictures)
            bytes += picture.bytes.size();
    }
    return qsizetype(sizeof(ReadRow)) + 2 * chars + bytes;
}

ReadAhead::Next ReadAhead::next(Batch *batch, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_finished || !m_queue.empty(); }))
        return Next::Waiting;
    if (m_queue.empty())
        return Next::Finished;
    *batch = std::move(m_queue.front().rows);
    m_queuedBytes -= m_queue.front().bytes;
    m_queue.pop_front();
    m_changed.notify_all();
    return Next::Rows;
}

void ReadAhead::run(const Reading &reading)
{
    Queued batch;
    bool stopped = false;
    // The sink runs inside the reading's own guard, so running out of memory
    // while queueing fails the row like any other failure.
    const RowSink sink = [&](ReadRow &&row) {
        batch.bytes += bytesOf(row);
        batch.rows.push_back(std::move(row));
        if (batch.bytes >= m_bounds.batchBytes)
            stopped = !push(std::exchange(batch, {}));
        return !stopped;
    };
    ReadEnd end;
    try {
        end = reading(sink);
        // The rows above a failure go on too: storing one of them may fail first.
        if (!stopped && !batch.rows.empty())
            stopped = !push(std::move(batch));
    } catch (const std::exception &e) { // out of memory, at the row where reading ended
        end.failure = QString::fromUtf8(e.what());
    }
    if (stopped)
        return;
    const std::lock_guard lock(m_mutex);
    m_end = std::move(end);
    m_finished = true;
    m_changed.notify_all();
}

// Waits for room; false when the caller has stopped.
bool ReadAhead::push(Queued batch)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] {
        return m_stopped || m_queue.empty() ||
               m_queuedBytes + batch.bytes <= m_bounds.maxQueuedBytes;
    });
    if (m_stopped)
        return false;
    m_queuedBytes += batch.bytes;
    m_queue.push_back(std::move(batch));
    m_changed.notify_all();
    return true;
}
