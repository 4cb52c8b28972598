// TRUVNetwork: one UDP endpoint of the client connection manager with the
// network id the server addresses it by. It stamps outgoing packets with
// that id and their checksum, and hands the manager a copy of every
// datagram long enough to be a packet and addressed to its id. After a
// port-unreachable answer or a receive failure it replaces its endpoint
// (same id, local port and remote address) under the manager's lock.
#pragma once

#include "engine/net/socket_layer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVBaseConnectionManager;

class TRUVNetwork {
public:
    // Draws the network id and creates the endpoint (bound and listening).
    // Raises the endpoint's 40032.
    explicit TRUVNetwork(TRUVBaseConnectionManager* manager);
    ~TRUVNetwork();
    TRUVNetwork(const TRUVNetwork&) = delete;
    TRUVNetwork& operator=(const TRUVNetwork&) = delete;

    int32_t NetworkID() const { return networkID_; }

    void CreateEndpoint();
    void FreeEndpoint();
    // Under the manager's lock: a new endpoint with the old one's local
    // port and remote host and port.
    void RecreateEndpoint();

    std::string RemoteHost() const;
    void SetRemoteHost(const std::string& host);
    int32_t RemotePort() const;
    void SetRemotePort(int32_t port);
    std::string LocalHost() const;
    int32_t LocalPort() const;
    void SetLocalPort(int32_t port);
    // The endpoint, for the tests that look at its listener.
    TRUVapiNetwork* Endpoint() const { return endpoint_.get(); }

    // Writes the network id as source id and the checksum, then sends the
    // size bytes to the current remote host and port. The caller holds the
    // manager's lock. Raises the endpoint's 40030.
    void SendPacket(uint8_t* packet, int32_t size);

    // The endpoint's handlers (public for the tests and the fuzz target,
    // which feed datagrams without a socket).
    void EndpointReceived(const uint8_t* buffer, int32_t size, int32_t port, const std::string& host);
    void EndpointDisconnected(const std::string& host, int32_t port, uint8_t reason);
    void EndpointFailed(const std::string& text);

private:
    // What the endpoint's notice threads reach the network through; the
    // network's end closes it, after waiting for a notice under way.
    struct TNoticeGate;

    TRUVBaseConnectionManager* manager_;
    int32_t networkID_;
    std::shared_ptr<TNoticeGate> gate_;
    std::unique_ptr<TRUVapiNetwork> endpoint_;
};

// A network id: uniform over 1024..2147483646 from the operating system's
// random source.
int32_t DrawNetworkID();

}  // namespace ruv
