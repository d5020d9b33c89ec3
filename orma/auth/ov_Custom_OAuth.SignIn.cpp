/*
 * Keeps one sign-in at a time behind a mutex, as the GUI and listener threads both call in. Begin
 * stores state and URI, NewStartToken and Redeem hand out the URI against a one-time token, and
 * Claim matches an answer's state. Begin, End and a successful Claim go through Spend, which wipes
 * these values.
 */
#include "orma/auth/ov_Custom_OAuth.SignIn.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace orma {
namespace {

// 128 bits from the system's random source, as 32 hexadecimal digits: unguessable, and safe in a path.
QString RandomToken() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString token;
    // Padding keeps leading zeros: 0x1f becomes 0000001f, so four words always give 32 digits.
    for (const quint32 word : words)
        token += QString::number(word, 16).rightJustified(8, QLatin1Char('0'));
    return token;
}

} // namespace

TSignInRegister::TScope TSignInRegister::Begin(const QString& answerState, const QString& authorizationURI) {
    {
        const std::lock_guard lock(lock_);
        Spend();
        pending_ = ++lastSignIn_;
        state_ = answerState;
        authorizationURI_ = authorizationURI;
    }
    return TScope(*this);
}

void TSignInRegister::End() {
    const std::lock_guard lock(lock_);
    Spend();
    pending_ = 0;
}

std::uint64_t TSignInRegister::Pending() const {
    const std::lock_guard lock(lock_);
    return pending_;
}

TSignInRegister::TClaim TSignInRegister::Claim(const QString& state) {
    const std::lock_guard lock(lock_);
    if (pending_ != 0 && !state_.isEmpty() && state == state_) {
        // pending_ stays set, so Pending still gives this sign-in's number, while a repeat of the
        // same state finds state_ empty and comes out as Spent.
        Spend();
        return {TStateKind::Current, pending_};
    }
    if (!state.isEmpty() && std::find(spent_.begin(), spent_.end(), state) != spent_.end())
        return {TStateKind::Spent, 0};
    return {TStateKind::Unknown, 0};
}

QString TSignInRegister::NewStartToken() {
    const std::lock_guard lock(lock_);
    // Once answered, the sign-in's authorization URI is gone: nothing left to start.
    startToken_ = pending_ != 0 && !authorizationURI_.isEmpty() ? RandomToken() : QString();
    return startToken_;
}

std::optional<QString> TSignInRegister::Redeem(const QString& token) {
    const std::lock_guard lock(lock_);
    // No live token is stored as an empty text, which an empty request would otherwise match.
    if (token.isEmpty() || token != startToken_)
        return std::nullopt;
    // The URI stays, so NewStartToken can issue another token until the state is claimed.
    startToken_.clear();
    return authorizationURI_;
}

void TSignInRegister::Spend() {
    if (!state_.isEmpty()) {
        spent_.push_back(state_);
        // A 17th state pushes out the oldest, which Claim then reports as Unknown.
        if (spent_.size() > kRememberedStates)
            spent_.pop_front();
    }
    state_.clear();
    authorizationURI_.clear();
    startToken_.clear();
}

} // namespace orma
