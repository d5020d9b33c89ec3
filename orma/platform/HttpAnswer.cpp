#include "orma/platform/HttpAnswer.h"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/system/error_code.hpp>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>

namespace orma {
namespace {

namespace http = boost::beast::http;
using boost::system::error_code;
using TOutcome = THttpAnswer::TOutcome;

// What a body reports when it cannot grow.
const error_code kOutOfMemory = boost::system::errc::make_error_code(boost::system::errc::not_enough_memory);

// A body that grows only with the bytes received, up to a cap of its own. Beast's string body reserves
// a declared length as soon as the header section is read, whatever its parser's limit says.
struct TCappedBody {
    struct value_type {
        std::string bytes;
        std::uint64_t cap = 0;
    };

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>& length, error_code& ec) {
            ec = length && *length > body_.cap ? http::error::body_limit : error_code();
        }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, error_code& ec) {
            const std::size_t size = boost::asio::buffer_size(buffers);
            if (size > body_.cap - body_.bytes.size()) {
                ec = http::error::body_limit;
                return 0;
            }
            try {
                for (const auto buffer : boost::beast::buffers_range_ref(buffers))
                    body_.bytes.append(static_cast<const char*>(buffer.data()), buffer.size());
            } catch (const std::bad_alloc&) {
                ec = kOutOfMemory;
                return 0;
            }
            ec = {};
            return size;
        }

        void finish(error_code& ec) { ec = {}; }

    private:
        value_type& body_;
    };
};

QString Text(const error_code& error) {
    return QString::fromStdString(error.message());
}

} // namespace

class THttpAnswerReader::TParser {
public:
    TParser(qint64 maxHeaderBytes, qint64 maxBodyBytes)
        : maxHeaderBytes_(maxHeaderBytes), maxBodyBytes_(maxBodyBytes) {
        NewParser();
    }

    bool Put(QByteArrayView bytes) {
        if (Finished())
            return true;
        try {
            pending_.append(bytes.data(), bytes.size());
            Parse();
        } catch (const std::bad_alloc&) {
            Finish(TOutcome::OutOfMemory);
        }
        return Finished();
    }

    void PutEnd() {
        if (Finished())
            return;
        error_code error;
        if (parser_->is_header_done())
            parser_->put_eof(error);
        if (!error && parser_->is_done() && !InterimAnswer())
            return Finish(TOutcome::Answered);
        Finish(TOutcome::Malformed,
               QStringLiteral("the server closed the connection before its answer was complete"));
    }

    [[nodiscard]] bool Finished() const { return answer_.outcome != TOutcome::Reading; }

    THttpAnswer TakeAnswer() { return std::move(answer_); }

private:
    // The body keeps its own cap, and each chunk is checked as it is announced: the parser's own body
    // limit is lost when a body byte follows the header section in the same piece, and it counts a chunk
    // again each time the chunk's line is retried with more bytes. So it is set beyond reach (no limit
    // at all would refuse every length).
    void NewParser() {
        parser_.emplace();
        parser_->eager(true);
        parser_->header_limit(static_cast<std::uint32_t>(maxHeaderBytes_));
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        parser_->get().body().cap = static_cast<std::uint64_t>(maxBodyBytes_);
        parser_->on_chunk_header(chunkAnnounced_);
    }

    // An interim answer (100 Continue, 103 Early Hints) may come before the final one, asked for or not.
    [[nodiscard]] bool InterimAnswer() const {
        const unsigned status = parser_->get().result_int();
        return status / 100 == 1 && status != 101;
    }

    [[nodiscard]] bool StatusOutOfRange() const {
        const unsigned status = parser_->get().result_int();
        return parser_->is_header_done() && (status < 100 || status > 599);
    }

    // Hands the parser what it can take, at most a header section's cap at a time: a line it waits for
    // the end of (of the header section, a chunk size or a trailer) is bounded like the header section,
    // wherever the bytes were cut. Only such an unfinished line stays behind.
    void Parse() {
        while (!Finished() && !pending_.isEmpty()) {
            const bool inHeader = !parser_->is_header_done();
            if (inHeader && !HeaderSectionArrived())
                return;
            const qsizetype window = std::min(pending_.size(), maxHeaderBytes_);
            error_code error;
            const std::size_t used =
                parser_->put(boost::asio::const_buffer(pending_.constData(), window), error);
            if (inHeader && !parser_->is_header_done() && error == http::error::need_more) {
                // The parser would look further before it judges the start line, and from then on only
                // for the end of a header section: it starts afresh on all that has come when more comes,
                // as it would on all the bytes at once.
                NewParser();
                return;
            }
            pending_.remove(0, static_cast<qsizetype>(used));
            if (error == http::error::need_more && used == 0) {
                if (window == maxHeaderBytes_)
                    Finish(TOutcome::TooLarge);
                return;
            }
            if (!GoOn(error))
                return;
        }
    }

    // The header section goes to the parser whole, and only when it is within its cap: given it in parts,
    // the parser looks for the section's end and not at its lines, so how the bytes came would decide
    // which fault it reports.
    bool HeaderSectionArrived() {
        const qsizetype end = pending_.indexOf("\r\n\r\n");
        if (end < 0 ? pending_.size() > maxHeaderBytes_ : end + 4 > maxHeaderBytes_)
            Finish(TOutcome::TooLarge);
        return end >= 0 && !Finished();
    }

    // Whether parsing goes on after the parser took what it could; otherwise the answer is finished or
    // waits for more.
    bool GoOn(const error_code& error) {
        if (StatusOutOfRange()) {
            Finish(TOutcome::Malformed, QStringLiteral("the answer's status %1 lies outside 100 to 599")
                                            .arg(parser_->get().result_int()));
        } else if (error == kOutOfMemory) {
            Finish(TOutcome::OutOfMemory);
        } else if (error == http::error::need_more) {
            return true;
        } else if (error == http::error::body_limit || error == http::error::header_limit) {
            Finish(TOutcome::TooLarge);
        } else if (error) {
            Finish(TOutcome::Malformed, QStringLiteral("the answer is no valid HTTP: %1").arg(Text(error)));
        } else if (parser_->is_done() && InterimAnswer()) {
            NewParser();
            return true;
        } else if (parser_->is_done()) {
            Finish(TOutcome::Answered);
        } else {
            return true;
        }
        return false;
    }

    void Finish(TOutcome outcome, const QString& error = {}) {
        answer_.outcome = outcome;
        answer_.error = error;
        pending_ = {};
        if (outcome != TOutcome::Answered)
            return;
        const auto& message = parser_->get();
        answer_.status = static_cast<int>(message.result_int());
        answer_.reason =
            QString::fromLatin1(message.reason().data(), static_cast<qsizetype>(message.reason().size()));
        std::string& body = parser_->get().body().bytes;
        try {
            answer_.body = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
        } catch (const std::bad_alloc&) {
            answer_ = THttpAnswer();
            answer_.outcome = TOutcome::OutOfMemory;
        }
        body = {};
    }

    const qint64 maxHeaderBytes_;
    const qint64 maxBodyBytes_;
    std::function<void(std::uint64_t, boost::beast::string_view, error_code&)> chunkAnnounced_ =
        [this](std::uint64_t size, boost::beast::string_view, error_code& ec) {
            const TCappedBody::value_type& body = parser_->get().body();
            if (size > body.cap - body.bytes.size())
                ec = http::error::body_limit;
        };
    std::optional<http::response_parser<TCappedBody>> parser_;
    QByteArray pending_;
    THttpAnswer answer_;
};

THttpAnswerReader::THttpAnswerReader(qint64 maxHeaderBytes, qint64 maxBodyBytes)
    : impl_(std::make_unique<TParser>(maxHeaderBytes, maxBodyBytes)) {}

THttpAnswerReader::~THttpAnswerReader() = default;

bool THttpAnswerReader::Put(QByteArrayView bytes) {
    return impl_->Put(bytes);
}

void THttpAnswerReader::PutEnd() {
    impl_->PutEnd();
}

bool THttpAnswerReader::Finished() const {
    return impl_->Finished();
}

THttpAnswer THttpAnswerReader::TakeAnswer() {
    return impl_->TakeAnswer();
}

} // namespace orma
