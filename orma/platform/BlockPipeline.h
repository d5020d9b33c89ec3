#pragma once
// Moving bytes from one device to another through an in-place transform, block by block. With I/O
// threads, reading, transforming and writing overlap: the transform runs on the calling thread while
// one thread writes the blocks already transformed and, where asked, another reads ahead, through a
// small ring of buffers, so memory use stays flat whatever the size.
#include <QIODevice>
#include <functional>

namespace orma {

enum class TPipelineMode {
    // Everything on the calling thread, one block at a time: for devices that belong to it.
    Serial,
    // A thread writes behind; the calling thread reads and transforms.
    WriteBehind,
    // One thread reads ahead and another writes behind; the calling thread only transforms.
    ReadAheadWriteBehind,
};

// What the pipeline does with the bytes: how it reads, transforms and writes a block.
struct TPipelineSteps {
    // Transforms a block in place, on the calling thread, blocks in order. The last block is the
    // only one that may be shorter than the block size (or short where the input ended early).
    std::function<void(char* data, qint64 length)> transform;
    // Called on the calling thread after each block's transform with the range [begin, end) of the
    // size to read that the block stood for (also once the input has ended and a block read
    // nothing). May throw to abandon the run; the I/O threads then stop before their next block.
    std::function<void(qint64 begin, qint64 end)> afterBlock;
};

// Reads `size` bytes from `in`'s position (fewer where the input ends first) and writes them, each
// block transformed, at `out`'s position; returns the number of bytes read. A read or write failure
// throws std::runtime_error with the device's reason; an exception of a step goes on unchanged. With
// a mode other than Serial the devices are used from the I/O threads (each device from one thread at a
// time), so they must not be bound to the calling thread. Returns or throws only once the I/O threads
// have ended.
qint64 PipeBlocks(QIODevice& in, QIODevice& out, qint64 size, qint64 blockSize, TPipelineMode mode,
                  const TPipelineSteps& steps);

} // namespace orma
