#include "orma/platform/BlockPipeline.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace orma {
namespace {

// One buffer being read, one transformed and one written, and one to spare so that none of the three
// waits for another's block to finish.
constexpr int kBuffers = 8;

[[noreturn]] void Fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

qint64 ReadFully(QIODevice& in, char* data, qint64 length) {
    qint64 done = 0;
    while (done < length) {
        const qint64 got = in.read(data + done, length - done);
        if (got < 0)
            Fail(QStringLiteral("Cannot read the input: %1").arg(in.errorString()));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void WriteAll(QIODevice& out, const char* data, qint64 length) {
    for (qint64 done = 0; done < length;) {
        const qint64 put = out.write(data + done, length - done);
        if (put <= 0)
            Fail(QStringLiteral("Cannot write the output: %1").arg(out.errorString()));
        done += put;
    }
}

// Block i stands for [i × blockSize, min(size, (i + 1) × blockSize)) of the size to read.
struct TBlockPlan {
    qint64 size;
    qint64 blockSize;

    [[nodiscard]] qint64 Count() const { return (size + blockSize - 1) / blockSize; }
    [[nodiscard]] qint64 Begin(qint64 i) const { return i * blockSize; }
    [[nodiscard]] qint64 End(qint64 i) const { return std::min(size, Begin(i) + blockSize); }
    // A buffer holds a whole block; small inputs get small buffers.
    [[nodiscard]] qint64 BufferSize() const { return std::min(size, blockSize); }
};

struct TBuffer {
    std::unique_ptr<char[]> data;
    qint64 length = 0; // the bytes read into it
};

qint64 RunSerial(QIODevice& in, QIODevice& out, const TBlockPlan& plan, const TPipelineSteps& steps) {
    TBuffer buffer{std::make_unique_for_overwrite<char[]>(static_cast<size_t>(plan.BufferSize()))};
    qint64 done = 0;
    for (qint64 i = 0; i < plan.Count(); ++i) {
        buffer.length = ReadFully(in, buffer.data.get(), plan.End(i) - plan.Begin(i));
        steps.transform(buffer.data.get(), buffer.length);
        WriteAll(out, buffer.data.get(), buffer.length);
        done += buffer.length;
        steps.afterBlock(plan.Begin(i), plan.End(i));
    }
    return done;
}

// The blocks pass through the ring in order: read (by the reading thread when reading ahead, else by
// the caller), transformed by the caller, written by the writing thread. Reading and writing have a
// thread each, so neither waits for the other (on a memory file system each costs about as much as
// the transform). Three counters under one lock say how far each step has come; a buffer is free
// again once its block is written.
class TPipeline {
public:
    TPipeline(QIODevice& in, QIODevice& out, const TBlockPlan& plan, bool readAhead)
        : in_(in), out_(out), plan_(plan), readAhead_(readAhead) {
        for (TBuffer& buffer : buffers_)
            buffer.data = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(plan.BufferSize()));
    }

    qint64 Run(const TPipelineSteps& steps) {
        std::thread writer([this] { IoLoop(&TPipeline::WriteStep); });
        std::thread reader;
        try {
            if (readAhead_)
                reader = std::thread([this] { IoLoop(&TPipeline::ReadStep); });
            const qint64 done = TransformAll(steps);
            WaitFor([&] { return written_ == plan_.Count(); });
            Stop(writer, reader);
            return done;
        } catch (...) {
            Stop(writer, reader);
            throw;
        }
    }

private:
    qint64 TransformAll(const TPipelineSteps& steps) {
        qint64 done = 0;
        for (qint64 i = 0; i < plan_.Count(); ++i) {
            TBuffer& buffer = readAhead_ ? ReadByIoThread(i) : ReadHere(i);
            steps.transform(buffer.data.get(), buffer.length);
            done += buffer.length;
            {
                const std::lock_guard lock(mutex_);
                ++transformed_;
            }
            changed_.notify_all();
            steps.afterBlock(plan_.Begin(i), plan_.End(i));
        }
        return done;
    }

    TBuffer& ReadByIoThread(qint64 i) {
        WaitFor([&] { return read_ > i; });
        return BufferOf(i);
    }

    TBuffer& ReadHere(qint64 i) {
        WaitFor([&] { return HasFreeBuffer(); });
        TBuffer& buffer = BufferOf(i);
        buffer.length = ReadFully(in_, buffer.data.get(), plan_.End(i) - plan_.Begin(i));
        const std::lock_guard lock(mutex_);
        ++read_;
        return buffer;
    }

    // Waits until the condition holds; an error of an I/O thread is thrown here instead.
    template <typename Condition> void WaitFor(Condition condition) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ioError_ || condition(); });
        if (ioError_)
            std::rethrow_exception(ioError_);
    }

    void Stop(std::thread& writer, std::thread& reader) {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        writer.join();
        if (reader.joinable())
            reader.join();
    }

    [[nodiscard]] bool HasFreeBuffer() const { return read_ < plan_.Count() && read_ < written_ + kBuffers; }
    [[nodiscard]] TBuffer& BufferOf(qint64 i) { return buffers_[static_cast<size_t>(i % kBuffers)]; }

    void IoLoop(bool (TPipeline::*step)()) {
        try {
            while ((this->*step)()) {
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex_);
                ioError_ = std::current_exception();
            }
            changed_.notify_all();
        }
    }

    // Reads the next block into a free buffer; false when there is nothing more to read.
    bool ReadStep() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || ioError_ || read_ == plan_.Count() || HasFreeBuffer(); });
        if (stop_ || ioError_ || read_ == plan_.Count())
            return false;
        const qint64 i = read_;
        lock.unlock();
        TBuffer& buffer = BufferOf(i);
        buffer.length = ReadFully(in_, buffer.data.get(), plan_.End(i) - plan_.Begin(i));
        Advance(read_);
        return true;
    }

    // Writes the oldest transformed block; false when every block is written.
    bool WriteStep() {
        std::unique_lock lock(mutex_);
        changed_.wait(
            lock, [&] { return stop_ || ioError_ || written_ == plan_.Count() || written_ < transformed_; });
        if (stop_ || ioError_ || written_ == plan_.Count())
            return false;
        const qint64 i = written_;
        lock.unlock();
        const TBuffer& buffer = BufferOf(i);
        WriteAll(out_, buffer.data.get(), buffer.length);
        Advance(written_);
        return true;
    }

    void Advance(qint64& counter) {
        {
            const std::lock_guard lock(mutex_);
            ++counter;
        }
        changed_.notify_all();
    }

    QIODevice& in_;
    QIODevice& out_;
    const TBlockPlan plan_;
    const bool readAhead_;
    std::array<TBuffer, kBuffers> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    qint64 read_ = 0;        // blocks read
    qint64 transformed_ = 0; // blocks transformed
    qint64 written_ = 0;     // blocks written
    bool stop_ = false;
    std::exception_ptr ioError_;
};

} // namespace

qint64 PipeBlocks(QIODevice& in, QIODevice& out, qint64 size, qint64 blockSize, TPipelineMode mode,
                  const TPipelineSteps& steps) {
    const TBlockPlan plan{std::max<qint64>(size, 0), blockSize};
    if (mode == TPipelineMode::Serial || plan.Count() <= 1)
        return RunSerial(in, out, plan, steps);
    return TPipeline(in, out, plan, mode == TPipelineMode::ReadAheadWriteBehind).Run(steps);
}

} // namespace orma
