// The network wrapper around one UDP endpoint.
#include "engine/net/network.h"

#include "crypto/engine/crypto_front.h"
#include "engine/net/connection_manager.h"
#include "engine/net/packets.h"

#include <cstring>
#include <mutex>

namespace ruv {

int32_t DrawNetworkID()
{
    // 1024..2147483646: 2147482623 values; rejection keeps the draw uniform.
    constexpr uint32_t span = 2147483646u - 1024u + 1u;
    constexpr uint32_t limit = uint32_t(0xFFFFFFFFu / span) * span;
    for (;;) {
        uint32_t value = 0;
        FillRandomBuffer(&value, sizeof value);
        if (value < limit)
            return int32_t(1024u + value % span);
    }
}

// A port-unreachable answer or a receive failure is told on a thread of its
// own, which may come after the manager has let the network go: the gate
// lets it act only on a network still alive, and holds the network's end
// until it has acted. Recursive, since acting can free the network on the
// notice's own thread.
struct TRUVNetwork::TNoticeGate {
    std::recursive_mutex Lock;
    TRUVNetwork* Network = nullptr;
};

TRUVNetwork::TRUVNetwork(TRUVBaseConnectionManager* manager)
    : manager_(manager), networkID_(DrawNetworkID()), gate_(std::make_shared<TNoticeGate>())
{
    gate_->Network = this;
    CreateEndpoint();
}

TRUVNetwork::~TRUVNetwork()
{
    {
        std::lock_guard guard(gate_->Lock);
        gate_->Network = nullptr;
    }
    FreeEndpoint();
}

void TRUVNetwork::CreateEndpoint()
{
    auto endpoint = std::make_unique<TRUVapiNetwork>();
    endpoint->OnReceive = [this](const uint8_t* buffer, int32_t size, int32_t port, const std::string& host) {
        EndpointReceived(buffer, size, port, host);
    };
    // Nothing of the network is touched after the manager's handler returns:
    // it may have freed the network.
    endpoint->OnDisconnect = [gate = gate_](const std::string& host, int32_t port, uint8_t reason) {
        std::lock_guard guard(gate->Lock);
        if (gate->Network != nullptr)
            gate->Network->EndpointDisconnected(host, port, reason);
    };
    endpoint->OnReceiveFailure = [gate = gate_](const std::string& text) {
        std::lock_guard guard(gate->Lock);
        if (gate->Network != nullptr)
            gate->Network->EndpointFailed(text);
    };
    endpoint_ = std::move(endpoint);
}

void TRUVNetwork::FreeEndpoint() { endpoint_.reset(); }

void TRUVNetwork::RecreateEndpoint()
{
    std::lock_guard guard(manager_->Lock);
    const std::string remoteHost = RemoteHost();
    const int32_t remotePort = RemotePort();
    const int32_t localPort = LocalPort();
    FreeEndpoint();
    CreateEndpoint();
    endpoint_->SetLocalPort(localPort);
    endpoint_->SetRemotePort(remotePort);
    endpoint_->SetRemoteHost(remoteHost);
}

std::string TRUVNetwork::RemoteHost() const { return endpoint_ ? endpoint_->RemoteHost() : std::string(); }
void TRUVNetwork::SetRemoteHost(const std::string& host) { endpoint_->SetRemoteHost(host); }
int32_t TRUVNetwork::RemotePort() const { return endpoint_ ? endpoint_->RemotePort() : 0; }
void TRUVNetwork::SetRemotePort(int32_t port) { endpoint_->SetRemotePort(port); }
std::string TRUVNetwork::LocalHost() const { return endpoint_ ? endpoint_->LocalHost() : std::string(); }
int32_t TRUVNetwork::LocalPort() const { return endpoint_ ? endpoint_->LocalPort() : 0; }
void TRUVNetwork::SetLocalPort(int32_t port) { endpoint_->SetLocalPort(port); }

void TRUVNetwork::SendPacket(uint8_t* packet, int32_t size)
{
    PacketHeader header = ReadPacketHeader(packet);
    header.SourceID = networkID_;
    WritePacketHeader(header, packet);
    StampPacketCRC(packet, size);
    endpoint_->SendBuffer(packet, size);
}

void TRUVNetwork::EndpointReceived(const uint8_t* buffer, int32_t size, int32_t port, const std::string& host)
{
    if (size < PacketHeaderSize || manager_ == nullptr)
        return;
    if (ReadPacketHeader(buffer).DestinationID != networkID_)
        return;
    manager_->ReceivePacket(std::vector<uint8_t>(buffer, buffer + size), port, host, this);
}

void TRUVNetwork::EndpointDisconnected(const std::string& host, int32_t port, uint8_t reason)
{
    if (manager_ == nullptr || manager_->Destroying)
        return;
    RecreateEndpoint();
    if (reason == 0)
        manager_->ConnectionDropped(this, host, port);
}

void TRUVNetwork::EndpointFailed(const std::string& text)
{
    if (manager_ == nullptr || manager_->Destroying)
        return;
    RecreateEndpoint();
    manager_->ReceiveFailed(this, text);
}

}  // namespace ruv
