// The process-wide graphic cache: named bitmaps made once and shared, locked for every thread but
// the main one.
#include "orma/graphics/XGraphic.h"

#include <stdexcept>
#include <thread>

namespace orma {

namespace {

// Recursive, so a thread that already holds the lock through GraphicCacheLock can still call the
// cache's methods, which lock again.
std::unique_ptr<std::recursive_mutex> gCacheLock;
std::unique_ptr<TGraphicCacheList> gCache;
// The thread that runs InitializeGraphicCacheLock counts as the main one.
std::thread::id gMainThread;

// Empties the variable before the object goes, so late users find it empty.
template <typename T> void Release(std::unique_ptr<T>& variable) {
    std::unique_ptr<T> object = std::move(variable);
    object.reset();
}

// The graphic cached under key, where it is of the kind T.
template <typename T> bool TryGetAs(TGraphicCacheList& cache, const QString& key, T*& found) {
    // A key whose graphic is of another kind is reported like a missing key: null and false.
    found = nullptr;
    TGraphic* graphic = nullptr;
    if (cache.TryGetValue(key, graphic))
        found = std::get_if<T>(graphic);
    return found != nullptr;
}

} // namespace

template <typename Work> decltype(auto) TGraphicCacheList::Locked(Work&& work) {
    // Must come before IsMainThread: the first call starts the modules, and that start records the
    // main thread's id.
    std::recursive_mutex* lock = GraphicCacheLock();
    if (IsMainThread() || !lock)
        return work();
    std::lock_guard guard(*lock);
    return work();
}

// The cache keeps ownership of the graphic. Each one has its own allocation, so the pointer
// survives the adding of other keys, but AddOrSetValue on the same key destroys what it points to.
bool TGraphicCacheList::TryGetValue(const QString& key, TGraphic*& graphic) {
    return Locked([&] {
        const auto it = fItems.find(key);
        graphic = it == fItems.end() ? nullptr : it->second.get();
        return graphic != nullptr;
    });
}

void TGraphicCacheList::AddOrSetValue(const QString& key, TGraphic graphic) {
    Locked([&] { fItems[key] = std::make_unique<TGraphic>(std::move(graphic)); });
}

void TGraphicCacheList::Add(const QString& key, TGraphic graphic) {
    Locked([&] {
        // emplace would silently keep the old graphic, so a duplicate has to be caught beforehand.
        if (fItems.contains(key))
            throw std::invalid_argument("Duplicates not allowed");
        fItems.emplace(key, std::make_unique<TGraphic>(std::move(graphic)));
    });
}

bool TGraphicCacheList::TryGetPngImage(const QString& key, TPngImage*& png) {
    return TryGetAs(*this, key, png);
}

bool TGraphicCacheList::TryGetBitmap(const QString& key, QImage*& bitmap) {
    return TryGetAs(*this, key, bitmap);
}

int TGraphicCacheList::Count() {
    return Locked([&] { return static_cast<int>(fItems.size()); });
}

// The first call starts the modules, lock included, so callers need no setup of their own.
TGraphicCacheList* GraphicCache() {
    if (!gCache)
        StartModulesOnFirstUse(GraphicsModules());
    return gCache.get();
}

std::recursive_mutex* GraphicCacheLock() {
    if (!gCacheLock)
        StartModulesOnFirstUse(GraphicsModules());
    return gCacheLock.get();
}

bool IsMainThread() {
    return std::this_thread::get_id() == gMainThread;
}

void InitializeGraphicCacheLock() {
    gMainThread = std::this_thread::get_id();
    gCacheLock = std::make_unique<std::recursive_mutex>();
}

void FinalizeGraphicCacheLock() {
    Release(gCacheLock);
}

void InitializeGraphicCache() {
    gCache = std::make_unique<TGraphicCacheList>();
}

void FinalizeGraphicCache() {
    Release(gCache);
}

// The lock comes first, so the mutex and the main thread's id are there before the cache.
std::vector<TModuleStep> GraphicsModules() {
    return {
        {QStringLiteral("GraphicCacheLock"), InitializeGraphicCacheLock, FinalizeGraphicCacheLock},
        {QStringLiteral("GraphicCache"), InitializeGraphicCache, FinalizeGraphicCache},
    };
}

} // namespace orma
