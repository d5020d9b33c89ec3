#pragma once
// Rewriting a file in place without ever putting its content at risk. The new content goes to a
// temporary file beside the original, is flushed to the disk, takes over the original's permissions
// (and its owner, where the process may give it) and replaces the original in one atomic rename.
// Until that rename the original is not touched, so a failure, an interruption or a crash at any
// point leaves the complete former content under its name; only a crash can leave the temporary
// file behind.
#include <QIODevice>
#include <QString>
#include <functional>

namespace orma {

// Reads the former content from `in` (at its start) and writes the new content to `out`; throws to
// abandon the rewrite. Both devices are unbuffered and throw nothing themselves: a failed read or
// write returns -1 and leaves the system's reason in the device's errorString().
using TRewriteContent = std::function<void(QIODevice& in, QIODevice& out)>;

// The temporary file's path for the path of the file being rewritten, in the same folder.
using TTemporaryPathRule = std::function<QString(const QString& filePath)>;

// `stem` followed by `suffix`, the stem shortened by whole characters as far as needed for the name to
// fit the longest file name of the file system that holds `folder`; the suffix stays whole. A rule
// builds its temporary name with it, so that a file whose own name fits can be rewritten.
[[nodiscard]] QString FileNameThatFits(const QString& folder, QString stem, const QString& suffix);

// Rewrites a regular file through `content`.
// - A symbolic link is followed: the file it points to is rewritten and the link stays a link.
// - One rewrite of a file at a time: the file is locked exclusively (an advisory lock that every
//   rewrite through here takes) for the whole rewrite, and a rewrite that finds it locked fails at
//   once instead of waiting.
// - On failure the temporary file is removed and the file is untouched. The error is the exception
//   `content` threw, unchanged, or a std::runtime_error naming the step that failed and the system's
//   reason.
void RewriteFileAtomically(const QString& fileName, const TTemporaryPathRule& temporaryPath,
                           const TRewriteContent& content);

} // namespace orma
