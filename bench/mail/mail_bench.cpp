// The cost of the rule that a mail thread does no database work itself:
// storing 1,000 received messages of 20 KB each, every store one step a
// worker thread queues on the main thread and waits for (as the receive
// thread stores what it fetched), beside the same stores made directly on
// the main thread, in the same run and on the same database. Both sides
// parse nothing while timed: the messages are parsed beforehand, as the
// thread parses each one before its step. The counter "ratio" is the
// stepped stores' time / the direct stores' time.
#include "app/datamodule/dm.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_steps.h"
#include "sections/mail/engine/mail_store.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ruv {
namespace {

const int kMessages = bench::Sized(1000, 20);

std::vector<MimeMessage> makeMessages()
{
    std::vector<MimeMessage> messages;
    const QByteArray line = QByteArray(76, 'x') + "\r\n";
    QByteArray body;
    while (body.size() < 20 * 1024)
        body += line;
    for (int n = 0; n < kMessages; ++n) {
        const QByteArray bytes = "From: Sender <sender@example.org>\r\nTo: me@example.org\r\nSubject: Message " +
                                 QByteArray::number(n) +
                                 "\r\nDate: Mon, 01 Jun 2026 09:00:00 +0000\r\nContent-Type: text/plain\r\n\r\n" + body;
        messages.push_back(MimeMessage::parse(bytes, MimeMode::Raw));
    }
    return messages;
}

void BM_StoreThroughSteps(benchmark::State& state)
{
    mail::RegisterMailEngine();
    bench::TBenchModule bench;
Tdm* opened = bench.OpenOrSkip(state);
    if (!opened)
        return;
    Tdm& module = *opened;
    module.StartAdministratorSession();
    mail::TdmMail& slice = *mail::MailOf(module);
    slice.EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(module, mail::kMailInbox);
    const std::vector<MimeMessage> messages = makeMessages();
    int round = 0;
    auto store = [&](const MimeMessage& Message, int N) {
        mail::TStored stored;
        return mail::StoreReceivedMessage(module, stored, inbox, -1, false, 0, Message, 0,
                                          "r" + std::to_string(round) + "-" + std::to_string(N));
    };
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        ++round;
                        std::atomic<bool> done{false};
                        std::atomic<int> failed{0};
                        std::thread worker([&] {
                            for (int n = 0; n < kMessages; ++n)
                                if (slice.Steps.Run([&] { return store(messages[size_t(n)], n); }) !=
                                    mail::TStepAnswer::Done)
                                    ++failed;
                            done.store(true);
                        });
                        slice.Steps.WaitFor([&] { return done.load(); });
                        worker.join();
                        if (failed.load() != 0)
                            state.SkipWithError("a stepped store failed");
                    },
                .yardstick =
                    [&] {
                        ++round;
                        for (int n = 0; n < kMessages; ++n)
                            if (!store(messages[size_t(n)], n))
                                state.SkipWithError("a direct store failed");
                    }});
    state.counters["messages"] = kMessages;
}
BENCHMARK(BM_StoreThroughSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv
