// The engine's block cipher classes: Rijndael (AES), Blowfish, Twofish,
// Square, single/double/triple DES and the composite DES forms that work on
// two or three DES blocks side by side. Each class supplies its block
// parameters, how a key of any length becomes the algorithm's key, and the
// coding of one block; the chaining modes are TCipher's. The block
// arithmetic comes from the shared cores of crypto/cores.
#pragma once

#include "crypto/engine/cipher.h"

#include <memory>

namespace ruv {

namespace cores {
class Aes;
class Blowfish;
class Twofish;
class Square;
class Des;
}  // namespace cores

// A cipher class whose block arithmetic is one of the shared cores. The core
// is held on the heap so that this header does not need its definition.
template <typename Core>
class TCoreCipher : public TCipher {
public:
    ~TCoreCipher() override;
    // InitBegin, the key zero-padded to KeyBytesFor(size) bytes given to the
    // core, SetInitVector(iv).
    void InitKey(const uint8_t* key, int size, const uint8_t* iv) override;
    void EncodeBlock(uint8_t* block) override;
    void DecodeBlock(uint8_t* block) override;

protected:
    TCoreCipher(TBlockParameters params, TProtectionRef protection);
    // How many bytes the core is keyed with for size (already clamped) key
    // bytes. Throws ECipherException when the algorithm cannot take the key.
    virtual int KeyBytesFor(int size) const = 0;
    void WipeSchedule() override;
    void ChainEncode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts) override;
    void ChainDecode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts) override;
    const Core& core() const { return *core_; }

private:
    std::unique_ptr<Core> core_;
};

extern template class TCoreCipher<cores::Aes>;
extern template class TCoreCipher<cores::Blowfish>;
extern template class TCoreCipher<cores::Twofish>;
extern template class TCoreCipher<cores::Square>;

class TRijndaelCipher : public TCoreCipher<cores::Aes> {
public:
    explicit TRijndaelCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "TRijndaelCipher"; }
    // 10, 12 or 14 once keyed; 0 when wiped.
    int Rounds() const;

protected:
    // Keys up to 16 bytes: 10 rounds; 17-24: 12; above: 14. The key is
    // zero-padded to 16, 24 or 32 bytes accordingly.
    int KeyBytesFor(int size) const override;
};

class TBlowfishCipher : public TCoreCipher<cores::Blowfish> {
public:
    explicit TBlowfishCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "TBlowfishCipher"; }

protected:
    // 1 to 56 key bytes as they are; a key of 0 bytes is refused with
    // ECipherException (4).
    int KeyBytesFor(int size) const override;
};

class TTwofishCipher : public TCoreCipher<cores::Twofish> {
public:
    explicit TTwofishCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "TTwofishCipher"; }

protected:
    // The key is zero-padded up to 16, 24 or 32 bytes.
    int KeyBytesFor(int size) const override;
};

class TSquareCipher : public TCoreCipher<cores::Square> {
public:
    explicit TSquareCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "TSquareCipher"; }

protected:
    // The key is zero-padded to 16 bytes.
    int KeyBytesFor(int size) const override;
};

// Single DES and the base of the DES family. The key is zero-padded to the
// class's key size and split into K1, K2, K3; a block is coded in three
// layers (one for single DES), each applied to every 8-byte part of the
// block, with the composite forms exchanging bytes between the parts after
// the first and second layers.
class T1DESCipher : public TCipher {
public:
    explicit T1DESCipher(TProtectionRef protection = nullptr);
    ~T1DESCipher() override;
    const char* ClassName() const override { return "T1DESCipher"; }
    void InitKey(const uint8_t* key, int size, const uint8_t* iv) override;
    void EncodeBlock(uint8_t* block) override;
    void DecodeBlock(uint8_t* block) override;

protected:
    // One layer: which of K1..K3 and whether it enciphers.
    struct Layer {
        int key;
        bool encipher;
    };
    struct Layout {
        int keyCount;          // 1, 2 or 3 DES keys
        int layerCount;        // 1 or 3
        Layer encode[3];
        Layer decode[3];
    };
    T1DESCipher(TBlockParameters params, const Layout& layout, TProtectionRef protection);
    void WipeSchedule() override;
    // Single-block forms run whole buffers on the block's two halves.
    void ChainEncode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts) override;
    void ChainDecode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts) override;

private:
    void Code(uint8_t* block, const Layer* layers);
    // The layers over one 8-byte block as two big-endian halves, with one
    // initial and one final permutation (between layers they cancel).
    void CodeHalves(uint32_t& left, uint32_t& right, const Layer* layers) const;
    Layout layout_;
    std::unique_ptr<cores::Des> keys_[3];
};

// Two-key triple DES, EDE: E_K1, D_K2, E_K1.
class T2DESCipher : public T1DESCipher {
public:
    explicit T2DESCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "T2DESCipher"; }

protected:
    T2DESCipher(TBlockParameters params, TProtectionRef protection);
};

// Three-key triple DES, EDE: E_K1, D_K2, E_K3.
class T3DESCipher : public T1DESCipher {
public:
    explicit T3DESCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "T3DESCipher"; }

protected:
    T3DESCipher(TBlockParameters params, TProtectionRef protection);
};

// Two-key triple DES over two DES blocks side by side (16-byte blocks).
class T2DDESCipher : public T2DESCipher {
public:
    explicit T2DDESCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "T2DDESCipher"; }
};

// Three-key triple DES over two DES blocks side by side (16-byte blocks).
class T3DDESCipher : public T3DESCipher {
public:
    explicit T3DDESCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "T3DDESCipher"; }
};

// Three-key triple DES over three DES blocks side by side (24-byte blocks).
class T3TDESCipher : public T3DESCipher {
public:
    explicit T3TDESCipher(TProtectionRef protection = nullptr);
    const char* ClassName() const override { return "T3TDESCipher"; }
};

}  // namespace ruv
