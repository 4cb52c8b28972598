// A certificate authority and a server certificate for Name (a subject
// alternative name: "IP:127.0.0.1", "DNS:db.example", ...) signed by it,
// made by openssl for tests of TLS clients: Prefix + "ca.pem", "server.pem"
// and "server.key" in Folder. Header only, plain C++.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "testing/support/python_reference.h"

// False when openssl fails.
inline bool MakeTestCertificates(const std::string& Folder, const std::string& Prefix = {},
                                 const std::string& Name = "IP:127.0.0.1") {
  const auto openssl = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "openssl");
    return RunProgram(arguments).exitCode == 0;
  };
  const std::string base = Folder + "/" + Prefix;
  std::ofstream(base + "server.ext") << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                                        "extendedKeyUsage=serverAuth\nsubjectAltName=" << Name << "\n";
  return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", base + "ca.key", "-out", base + "ca.pem",
                  "-days", "2", "-subj", "/CN=Zentavo Test CA " + Prefix, "-addext",
                  "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
         openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", base + "server.key", "-out", base + "server.csr",
                  "-subj", "/CN=127.0.0.1"}) &&
         openssl({"x509", "-req", "-in", base + "server.csr", "-CA", base + "ca.pem", "-CAkey", base + "ca.key",
                  "-CAcreateserial", "-out", base + "server.pem", "-days", "2", "-extfile", base + "server.ext"});
}
