// Arbitrary bytes as a connection's request, and arbitrary texts in the page state: the answer is always a
// well-formed response whose length is right, and no outside text adds markup to the page.
#include "blocking/blocked_page.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

using namespace halvane;

namespace {

QString text(FuzzedDataProvider &data) {
    const std::string bytes = data.ConsumeRandomLengthString(256);
    if (data.ConsumeBool())
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Raw UTF-16, lone surrogates included.
    return QString(reinterpret_cast<const QChar *>(bytes.data()), static_cast<qsizetype>(bytes.size() / 2));
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

qsizetype markup(const QString &page) {
    return page.count(QLatin1Char('<')) * 1000000 + page.count(QLatin1Char('>')) * 10000 +
           page.count(QLatin1Char('"')) * 100 + page.count(QLatin1Char('\''));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    BlockedPageState state;
    state.currentAnchor = text(data);
    state.blockedDomain = text(data);
    state.attemptCount = data.ConsumeIntegral<qint64>();
    state.todayAttempts = data.ConsumeIntegral<qint64>();
    state.isDrifting = data.ConsumeBool();
    if (data.ConsumeBool())
        state.currentStep =
            AnchorStep{text(data), data.ConsumeIntegral<qint64>(), data.ConsumeIntegral<qint64>(), text(data)};
    const std::vector<uint8_t> rest = data.ConsumeRemainingBytes<uint8_t>();
    const QByteArray request(reinterpret_cast<const char *>(rest.data()), static_cast<qsizetype>(rest.size()));

    const quint16 port = 8080;
    const QByteArray response = BlockedPage::answer(request, state, port);
    if (request.isEmpty()) {
        check(response.isEmpty());
        return 0;
    }
    // Bytes no request head can hold are refused at once; otherwise nothing is answered until the head is whole.
    const qsizetype head = BlockedPage::headLength(request);
    if (BlockedPage::cannotBeHead(QByteArrayView(request).first(head < 0 ? request.size() : head))) {
        check(response == BlockedPage::refusal());
        return 0;
    }
    if (head < 0) {
        check(response.isEmpty());
        return 0;
    }
    if (!BlockedPage::isForThisServer(request, port)) {
        check(response == BlockedPage::refusal());
        return 0;
    }
    const qsizetype headEnd = response.indexOf("\r\n\r\n");
    check(response.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "));
    check(headEnd > 0);
    const QByteArray body = response.mid(headEnd + 4);
    const qsizetype lengthAt = response.indexOf("Content-Length: ") + 16;
    check(response.mid(lengthAt, response.indexOf("\r\n", lengthAt) - lengthAt).toLongLong() == body.size());

    // The same page with every outside text empty has exactly as much markup.
    BlockedPageState plain = state;
    plain.currentAnchor.clear();
    plain.blockedDomain.clear();
    if (plain.currentStep) {
        plain.currentStep->description.clear();
        plain.currentStep->encouragement.clear();
    }
    check(markup(BlockedPage::page(state)) == markup(BlockedPage::page(plain)));
    return 0;
}
