#pragma once

// Helpers shared by the collapse panel's source files; not part of the installed headers.
#include "orma/platform/AlignLayout.h"
#include "orma/platform/ControlEvents.h"

#include <QList>
#include <QWidget>

namespace orma::CollapseDetail {

// Runs work and drops whatever it throws: loops over panels and animations go on with the next item.
template <typename Work> void IgnoreErrors(Work&& work) {
    try {
        work();
    } catch (...) {
    }
}

// The toolkit's side alignments, along which a panel collapses its width instead of its height.
inline bool IsSideAlign(TAlign align) {
    return align == TAlign::alLeft || align == TAlign::alRight || align == TAlign::alClient;
}

inline QList<QWidget*> ChildWidgets(const QWidget* parent) {
    return parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// An unset event is skipped.
inline void Fire(const TNotifyEvent& event, QObject* sender) {
    if (event)
        event(sender);
}

} // namespace orma::CollapseDetail
