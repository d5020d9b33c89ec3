// The block pipeline in each mode: bytes and order across block and ring boundaries, a stop from the
// calling thread while the I/O thread runs, and failures of the I/O thread reaching the caller.
#include "orma/platform/BlockPipeline.h"

#include <QBuffer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orma {
namespace {

constexpr qint64 kBlock = 4096;
// The ring holds 8 blocks; these sizes cross its wrap as well as single block ends.
constexpr qint64 kSizes[] = {
    0, 1, kBlock - 1, kBlock, kBlock + 1, 8 * kBlock, 8 * kBlock + 1, 9 * kBlock + 5, 40 * kBlock + 17};
constexpr TPipelineMode kModes[] = {TPipelineMode::Serial, TPipelineMode::WriteBehind,
                                    TPipelineMode::ReadAheadWriteBehind};

const char* Name(TPipelineMode mode) {
    switch (mode) {
    case TPipelineMode::Serial:
        return "serial";
    case TPipelineMode::WriteBehind:
        return "write behind";
    case TPipelineMode::ReadAheadWriteBehind:
        return "read ahead, write behind";
    }
    return "?";
}

QByteArray Bytes(qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// A byte's mask depends on its place in the whole stream, so a block transformed, written or read out
// of order, or twice, shows in the output.
char Mask(qint64 at) {
    return static_cast<char>((at * 131) >> 3);
}

QByteArray Expected(const QByteArray& input) {
    QByteArray output = input;
    for (qint64 i = 0; i < output.size(); ++i)
        output[i] = static_cast<char>(output[i] ^ Mask(i));
    return output;
}

// The transform under test: masks bytes by the count it has seen; records each block's range.
struct TRecorder {
    qint64 seen = 0;
    std::vector<std::pair<qint64, qint64>> blocks;

    TPipelineSteps Steps() {
        return {[this](char* data, qint64 length) {
                    for (qint64 i = 0; i < length; ++i)
                        data[i] = static_cast<char>(data[i] ^ Mask(seen + i));
                    seen += length;
                },
                [this](qint64 begin, qint64 end) { blocks.emplace_back(begin, end); }};
    }
};

std::vector<std::pair<qint64, qint64>> Ranges(qint64 size) {
    std::vector<std::pair<qint64, qint64>> ranges;
    for (qint64 begin = 0; begin < size; begin += kBlock)
        ranges.emplace_back(begin, std::min(size, begin + kBlock));
    return ranges;
}

struct TDevices {
    explicit TDevices(const QByteArray& input) {
        in.setData(input);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
    }
    QBuffer in;
    QBuffer out;
};

TEST(BlockPipeline, EveryModeGivesTheBytesInOrderAcrossBlockAndRingBoundaries) {
    for (const TPipelineMode mode : kModes) {
        for (const qint64 size : kSizes) {
            SCOPED_TRACE(std::string(Name(mode)) + ", " + std::to_string(size) + " bytes");
            const QByteArray input = Bytes(size);
            TDevices devices(input);
            TRecorder recorder;
            EXPECT_EQ(PipeBlocks(devices.in, devices.out, size, kBlock, mode, recorder.Steps()), size);
            EXPECT_TRUE(devices.out.data() == Expected(input));
            EXPECT_EQ(recorder.blocks, Ranges(size));
        }
    }
}

// The ranges stand for the size asked for, also where the input ends early; the rest is from the
// position the input was at.
TEST(BlockPipeline, InputEndingEarlyGivesWhatWasThere) {
    const QByteArray input = Bytes(10 * kBlock + 3);
    const qint64 position = 2 * kBlock + 1;
    for (const TPipelineMode mode : kModes) {
        SCOPED_TRACE(Name(mode));
        TDevices devices(input);
        devices.in.seek(position);
        TRecorder recorder;
        const qint64 asked = 12 * kBlock;
        EXPECT_EQ(PipeBlocks(devices.in, devices.out, asked, kBlock, mode, recorder.Steps()),
                  input.size() - position);
        EXPECT_TRUE(devices.out.data() == Expected(input.mid(position)));
        EXPECT_EQ(recorder.blocks, Ranges(asked));
    }
}

struct TStop {};

// A stop from the step after a block: it goes on unchanged, and what was written is a prefix of the
// output that ends no later than the block the stop came after.
TEST(BlockPipeline, StopAfterABlockEndsTheRunAtThatBlock) {
    const qint64 size = 40 * kBlock;
    const QByteArray input = Bytes(size);
    for (const TPipelineMode mode : kModes) {
        for (const int stopAfter : {0, 3, 20, 39}) {
            SCOPED_TRACE(std::string(Name(mode)) + ", stop after block " + std::to_string(stopAfter));
            TDevices devices(input);
            TRecorder recorder;
            TPipelineSteps steps = recorder.Steps();
            int blocks = 0;
            steps.afterBlock = [&](qint64, qint64) {
                if (blocks++ == stopAfter)
                    throw TStop{};
            };
            EXPECT_THROW(PipeBlocks(devices.in, devices.out, size, kBlock, mode, steps), TStop);
            EXPECT_EQ(blocks, stopAfter + 1);
            const QByteArray written = devices.out.data();
            EXPECT_LE(written.size(), (stopAfter + 1) * kBlock);
            EXPECT_TRUE(written == Expected(input).left(written.size()));
        }
    }
}

TEST(BlockPipeline, TransformErrorGoesOnUnchanged) {
    const QByteArray input = Bytes(20 * kBlock);
    for (const TPipelineMode mode : kModes) {
        SCOPED_TRACE(Name(mode));
        TDevices devices(input);
        int calls = 0;
        const TPipelineSteps steps{[&](char*, qint64) {
                                       if (++calls == 5)
                                           throw TStop{};
                                   },
                                   [](qint64, qint64) {}};
        EXPECT_THROW(PipeBlocks(devices.in, devices.out, input.size(), kBlock, mode, steps), TStop);
    }
}

// A buffer whose reads or writes fail with a reason once a number of bytes went through.
class TFailingBuffer : public QBuffer {
public:
    explicit TFailingBuffer(qint64 okBytes) : okBytes_(okBytes) {}

protected:
    qint64 readData(char* data, qint64 length) override {
        if (pos() >= okBytes_)
            return Failed();
        return QBuffer::readData(data, std::min(length, okBytes_ - pos()));
    }
    qint64 writeData(const char* data, qint64 length) override {
        return pos() + length > okBytes_ ? Failed() : QBuffer::writeData(data, length);
    }

private:
    qint64 Failed() {
        setErrorString(QStringLiteral("the device broke"));
        return -1;
    }

    qint64 okBytes_;
};

std::string ErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// Failures of the I/O thread (the writes in every mode but the serial one, the reads when reading
// ahead) reach the caller as errors with the device's reason, at any block.
TEST(BlockPipeline, ReadAndWriteFailuresAreErrorsWithTheReason) {
    const qint64 size = 30 * kBlock;
    const QByteArray input = Bytes(size);
    for (const TPipelineMode mode : kModes) {
        for (const qint64 okBytes : {qint64(0), 10 * kBlock + 5, size - 1}) {
            SCOPED_TRACE(std::string(Name(mode)) + ", failing after " + std::to_string(okBytes));
            TRecorder recorder;
            TFailingBuffer failingOut(okBytes);
            QBuffer in;
            in.setData(input);
            in.open(QIODevice::ReadOnly);
            failingOut.open(QIODevice::WriteOnly);
            EXPECT_EQ(ErrorOf([&] { PipeBlocks(in, failingOut, size, kBlock, mode, recorder.Steps()); }),
                      "Cannot write the output: the device broke");

            TFailingBuffer failingIn(okBytes);
            failingIn.setData(input);
            failingIn.open(QIODevice::ReadOnly);
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            EXPECT_EQ(ErrorOf([&] { PipeBlocks(failingIn, out, size, kBlock, mode, recorder.Steps()); }),
                      "Cannot read the input: the device broke");
        }
    }
}

} // namespace
} // namespace orma
