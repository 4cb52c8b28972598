// A database file served by a test server beside a local copy of the same
// bytes, each open as a database component ("REMOTE" through the server,
// "LOCAL" on the copy): the client side's suites run one thing on both and
// compare what each shows.
#pragma once

#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/networked_database_test_support.h"
#include "engine/net/testserver/test_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class ServedTwinTest : public ::testing::Test {
protected:
    // Make writes a new database file at the path it is given; the server
    // serves that file as FileName from its folder "served", and every
    // request it answers goes to "requests.log".
    void StartTwins(const std::string& FileName, void (*Make)(const std::string&))
    {
        StartDatabaseEngine();
        localPort_ = net_test::FreeBasePort(4);
        const std::string served = folder_.File("served/" + FileName);
        std::filesystem::create_directories(folder_.File("served"));
        Make(served);
        std::filesystem::copy_file(served, folder_.File("local.zt3"));
        TTestServerOptions options;
        options.Folder = folder_.File("served");
        options.RequestLog = folder_.File("requests.log");
        server_ = std::make_unique<TTestServer>(std::move(options));
        remote_ = std::make_unique<TRUVDatabase>();
        AimAtServer(*remote_, "127.0.0.1", server_->Port(), 0, FileName, localPort_, true);
        remote_->SetDatabaseName("REMOTE");
        remote_->Open();
        local_ = std::make_unique<TRUVDatabase>();
        local_->SetDatabaseName("LOCAL");
        local_->SetDatabaseFileName(folder_.File("local.zt3"));
        local_->Open();
    }
    void TearDown() override
    {
        remote_.reset();
        local_.reset();
        server_.reset();
        StopDatabaseEngine();
    }

    std::vector<std::string> requestLog() const
    {
        std::ifstream file(folder_.File("requests.log"));
        std::vector<std::string> all;
        for (std::string line; std::getline(file, line);)
            all.push_back(line);
        return all;
    }

    testsupport::ScratchFolder folder_;
    std::unique_ptr<TTestServer> server_;
    int localPort_ = 0;
    std::unique_ptr<TRUVDatabase> remote_, local_;
};

}  // namespace ruv
