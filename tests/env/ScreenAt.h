#pragma once
// A screen of the given density for one test; the main scaler is made anew under it and after it.
#include "orma/env/ov_Scale.h"

namespace orma::test {

class TScreenAt {
public:
    explicit TScreenAt(int dpi) : previous_(SetScreenDpiFunction([dpi] { return dpi; })) {
        ReleaseMainScaler();
    }
    ~TScreenAt() {
        SetScreenDpiFunction(previous_);
        ReleaseMainScaler();
    }
    TScreenAt(const TScreenAt&) = delete;
    TScreenAt& operator=(const TScreenAt&) = delete;

private:
    TScreenDpiFunction previous_;
};

} // namespace orma::test
