// The support feed as a mail account: the pseudo account (id -99, the VLM
// folder, "Velm Vantline Messaging") that a check appends when the user lets
// support messages in, built from the service address Sendora keeps and the
// registration number in the keyring (foundation/support). Without a usable
// address or a number there is no support feed: it takes no part in checks
// and its menu items are disabled.
#pragma once

#include <QString>

#include <memory>

class Tdm;

namespace mail {

struct TMailAccItemData;

inline constexpr int kSupportAccountId = -99;
inline constexpr const char* kSupportAccountName = "Velm Vantline Messaging";

// The usable service address (https, or http to this computer) of
// Sendora's settings file, without trailing "/"; empty when none.
QString SupportServiceAddress();
// The support feed's address: the service address, "/regusers_vlm_rss.php?rt="
// and the form-encoded registration number; empty without either. Holds a
// credential: never shown, logged or written.
QString SupportFeedUrl();
// True when a support feed can be fetched (a usable address and a number).
bool SupportFeedAvailable();

// The pseudo account of the support feed for FeedUrl.
std::unique_ptr<TMailAccItemData> SupportFeedAccount(Tdm& Module, const QString& FeedUrl);

}  // namespace mail
