#pragma once
// The pending sign-in, shared by the GUI thread and the listener's thread: one sign-in, one answer.
// Its state is used up by the first answer that carries it, and by the end of the sign-in (the window
// closed, cancelled or answered); a used state changes nothing afterwards. The system browser is
// handed a one-time start address instead of the authorization URI, so that the state never stands
// on a command line, where any local user could read it.
#include <QString>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace orma {

class TSignInRegister {
public:
    // What an answer's state is to the register.
    enum class TStateKind {
        Current, // the pending sign-in's: this answer is the one that counts (claimed now)
        Spent,   // an earlier sign-in's, or one already answered: nothing changes
        Unknown, // no sign-in of this program's: nothing changes
    };
    struct TClaim {
        TStateKind kind = TStateKind::Unknown;
        std::uint64_t signIn = 0; // for Current: the sign-in that the answer belongs to
    };

    // Ends its sign-in when it goes, however the sign-in's window closed (an exception included).
    class TScope {
    public:
        explicit TScope(TSignInRegister& signIns) : signIns_(signIns) {}
        ~TScope() { signIns_.End(); }
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TSignInRegister& signIns_;
    };

    // GUI thread: a new sign-in whose answer must carry answerState, for authorizationURI; the sign-in
    // before it ends. It lasts as long as the scope returned.
    [[nodiscard]] TScope Begin(const QString& answerState, const QString& authorizationURI);
    // GUI thread: the pending sign-in (if any) ends; its state counts as spent from now on.
    void End();
    // The pending sign-in's number, or 0 when none is pending.
    [[nodiscard]] std::uint64_t Pending() const;
    // Listener: what state is to the register; the first answer with the pending state claims it.
    [[nodiscard]] TClaim Claim(const QString& state);
    // GUI thread: a fresh one-time start token for the pending sign-in (empty when none is); the one
    // made before it no longer works.
    [[nodiscard]] QString NewStartToken();
    // Listener: the authorization URI for the live start token, once; nothing for any other token.
    [[nodiscard]] std::optional<QString> Redeem(const QString& token);

private:
    void Spend(); // lock held

    // The last few used states, so that a late answer gets a clear page rather than the default one.
    static constexpr std::size_t kRememberedStates = 16;

    mutable std::mutex lock_;
    std::uint64_t lastSignIn_ = 0;
    std::uint64_t pending_ = 0;
    QString state_; // empty once claimed
    QString authorizationURI_;
    QString startToken_;
    std::deque<QString> spent_;
};

} // namespace orma
