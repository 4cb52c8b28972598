// Parsing and decoding a 20 MB message with base64 attachments, beside
// OpenSSL's base64 decoding of the same attachment text in the same run.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <QByteArray>

#include "platform/mime/mime_message.h"

namespace {

struct Fixture {
  QByteArray message;
  // Kept apart from message because EVP_DecodeBlock rejects line breaks inside its input.
  QList<QByteArray> attachmentTexts;  // base64 lines without line ends, per attachment
};

// Built once, on the first call, and shared by both benchmarks. Each calls it before its loop, so
// the building is not timed.
const Fixture& Message() {
  static const Fixture fixture = [] {
    Fixture f;
    f.message = "From: a@example.com\r\nTo: b@example.com\r\nSubject: big\r\n"
                "Content-Type: multipart/mixed; boundary=\"bench\"\r\n\r\n"
                "--bench\r\nContent-Type: text/plain\r\n\r\nSee the attachments.\r\n";
    // The fixed seed gives the same bytes in each run. Unsigned arithmetic wraps by definition,
    // and the top byte is taken because the low bits of such a generator repeat quickly. The first
    // byte is 1015568748 >> 24 = 60.
    uint32_t seed = 1;
    for (int a = 0; a < 5; ++a) {
      QByteArray data(3 << 20, '\0');  // 3 MiB each, about 4 MiB of base64
      for (char& c : data) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
      }
      // 3,145,728 bytes divide evenly by 3, giving 4,194,304 characters without padding.
      const QByteArray encoded = data.toBase64();
      QByteArray lines;
      for (qsizetype i = 0; i < encoded.size(); i += 76) lines += encoded.mid(i, 76) + "\r\n";
      f.message += "--bench\r\nContent-Type: application/octet-stream; name=\"file" + QByteArray::number(a) +
                   ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + lines;
      f.attachmentTexts.append(encoded);
    }
    f.message += "--bench--\r\n";
    return f;
  }();
  return fixture;
}

void BM_ParseAndDecode(benchmark::State& state) {
  const Fixture& f = Message();
  for (auto _ : state) {
    const MimeMessage message = MimeMessage::parse(f.message, MimeMode::Decoded);
    benchmark::DoNotOptimize(message.parts().size());
  }
  state.SetBytesProcessed(state.iterations() * f.message.size());
}
BENCHMARK(BM_ParseAndDecode)->Unit(benchmark::kMillisecond);

void BM_OpenSslBase64Decode(benchmark::State& state) {
  const Fixture& f = Message();
  QByteArray out;
  for (auto _ : state) {
    for (const QByteArray& text : f.attachmentTexts) {
      // Four characters decode to three bytes, so this is exactly the room EVP_DecodeBlock fills.
      out.resize(text.size() / 4 * 3);
      const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                         reinterpret_cast<const unsigned char*>(text.constData()),
                                         static_cast<int>(text.size()));
      benchmark::DoNotOptimize(length);
    }
  }
  // Counts the whole message, as BM_ParseAndDecode does, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * f.message.size());
}
BENCHMARK(BM_OpenSslBase64Decode)->Unit(benchmark::kMillisecond);

}  // namespace
