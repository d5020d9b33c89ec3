#pragma once

// Helpers shared by the collapse panel's source files; not part of the installed headers.

namespace orma::CollapseDetail {

// Runs work and drops whatever it throws: loops over panels and animations go on with the next item.
template <typename Work> void IgnoreErrors(Work&& work) {
    try {
        work();
    } catch (...) {
    }
}

} // namespace orma::CollapseDetail
