#pragma once

#include "import/questionrows.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using Batch = std::vector<ReadRow>;

struct ReadAheadBounds
{
    qsizetype batchBytes = 256 * 1024;
    qsizetype maxQueuedBytes = 4 * 1024 * 1024;
};

// Runs a reading of rows (readQuestions, or anything of its form) on a thread
// of its own, ahead of the caller, so that reading and storing overlap. Rows
// are handed over in batches, to spare both threads a handover per row, and
// wait in a queue bounded in bytes, so memory stays flat whatever the size of
// the workbook: at most about three of the largest rows a sheet may hold (one
// being read, one waiting, one being stored).
class ReadAhead
{
public:
    using Reading = std::function<ReadEnd(const RowSink &sink)>;

    explicit ReadAhead(Reading reading, ReadAheadBounds bounds = {});
    // Stops the reading where it is, whenever the caller gives up.
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    enum class Next { Rows, Waiting, Finished };
    // The next rows in order (Rows), or Waiting when none came within
    // timeoutMs, or Finished once every row read has been taken.
    Next next(Batch *batch, int timeoutMs);

    // Once next() has said Finished: where and how the reading ended.
    const ReadEnd &end() const { return m_end; }

    // What a read row holds in memory, roughly.
    static qsizetype bytesOf(const ReadRow &row);

private:
    struct Queued
    {
        Batch rows;
        qsizetype bytes = 0;
    };

    void run(const Reading &reading);
    bool push(Queued batch);

    const ReadAheadBounds m_bounds;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Queued> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_finished = false;
    bool m_stopped = false;
    ReadEnd m_end;        // written by the reading thread before it finishes
    std::thread m_thread; // last, so that it starts with everything else in place
};
