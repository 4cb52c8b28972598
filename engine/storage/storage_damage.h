// Feeds damaged bytes to the storage layer's readers of stored bytes, for
// the fuzz targets and their regression test: the rollback journal, the
// database file (header, free-space maps, system directory, table list and
// internal file chains, the ownership walk), compressed BLOB runs, and
// B-tree node pages. A reader may refuse damage with an engine error;
// anything else (a crash, another exception, a hang, a large allocation)
// is a fault.
//
// Inputs:
// - journal: the bytes of a "-journal" file beside a small database.
// - database: bytes 0-1 (little-endian) an offset into the image of a small
//   database with its system files, one table and some pages; the rest of
//   the input is written there.
// - BLOB: byte 0 the algorithm (mod 3), bytes 1-3 the block size (24-bit),
//   byte 4 the block count (mod 8), then the stored run.
// - node: four 512-byte node pages (zero-padded), page 0 the root.
#pragma once

#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/storage/btree_node.h"
#include "engine/storage/compressed_blob_stream.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"
#include "engine/storage/internal_files.h"
#include "engine/storage/memory_pages.h"
#include "engine/storage/page_reclaim.h"
#include "engine/storage/rollback_journal.h"
#include "engine/storage/system_files.h"
#include "engine/storage/system_files_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ruv::testsupport {

// A private folder holding one sound small database to damage copies of.
class DamagedStorage {
public:
    DamagedStorage()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt_storage_damageXXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
        sound_ = folder_ + "/sound.zt3";
        work_ = folder_ + "/work.zt3";
        TRUVDiskPageManager creator({1, 0});
        creator.CreateDatabaseFile(sound_, 256, 4);
        const int32_t tablesPage = CreateSystemFiles(creator);
        TRUVTableListEntry entry;
        entry.TableName = "Notes";
        entry.TableID = 1;
        TRUVTableMetadataFile metadata(&creator);
        entry.MetadataFile = metadata.CreateFile(SystemSessionID, 1);
        TRUVInternalDBFile file(&creator, nullptr, RUVPageTypeIDTableMetadata);
        file.OpenFile(entry.MetadataFile, false);
        file.ReadFile(SystemSessionID);
        file.SetSize(1500);
        for (int32_t i = 0; i < 1500; ++i)
            file.Data()[i] = uint8_t(i * 7);
        file.WriteFile(SystemSessionID);
        TRUVTableListFile tables(&creator);
        tables.OpenFile(tablesPage);
        tables.Load();
        tables.AddTable(entry);
        tables.Save();
        creator.ApplyChanges(SystemSessionID);
        metadataPage_ = entry.MetadataFile;
        for (int i = 0; i < 6; ++i) {
            TRUVPage* page = creator.AddPage(SystemSessionID);
            std::memset(page->GetData(), 'p', 32);
            dataPages_.push_back(page->PageNo);
            creator.ReleasePage(page);
        }
        creator.ApplyChanges(SystemSessionID);
        creator.CloseDatabase();
        std::ifstream in(sound_, std::ios::binary);
        image_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~DamagedStorage()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    DamagedStorage(const DamagedStorage&) = delete;
    DamagedStorage& operator=(const DamagedStorage&) = delete;

    const std::vector<uint8_t>& SoundImage() const { return image_; }

    // A journal of these bytes beside a sound database, which is then opened
    // (and recovered), read and committed to.
    void FeedJournal(const uint8_t* data, size_t size)
    {
        TRUVJournalContent content;
        DecodeJournal(data, size, 256, content);
        WriteFile(work_, image_.data(), image_.size());
        WriteFile(work_ + "-journal", data, size);
        Refused([&] {
            TRUVDiskPageManager manager({1, 0});
            bool readOnly = false;
            manager.OpenDatabaseFile(work_, readOnly, false, false);
            ReadEverything(manager);
        });
        std::filesystem::remove(work_ + "-journal");
    }

    // The database image with the input's bytes written at its offset.
    void FeedDatabase(const uint8_t* data, size_t size)
    {
        std::vector<uint8_t> image = image_;
        if (size >= 2) {
            const size_t offset = (size_t(data[0]) | size_t(data[1]) << 8) % image.size();
            const size_t count = std::min(size - 2, image.size() - offset);
            std::memcpy(image.data() + offset, data + 2, count);
        }
        WriteFile(work_, image.data(), image.size());
        std::filesystem::remove(work_ + "-journal");
        Refused([&] {
            TRUVDiskPageManager manager({1, 0});
            bool readOnly = false;
            manager.OpenDatabaseFile(work_, readOnly, false, false);
            ReadEverything(manager);
        });
    }

    static void FeedBLOB(const uint8_t* data, size_t size)
    {
        if (size < 5)
            return;
        TRUVBLOBDescriptor descriptor;
        descriptor.CompressionAlgorithm = uint8_t(data[0] % 3);
        descriptor.CompressionMode = 6;
        descriptor.BlockSize = int32_t(data[1]) | int32_t(data[2]) << 8 | int32_t(data[3]) << 16;
        descriptor.BlockCount = data[4] % 8;
        descriptor.DataSize = int64_t(size) * 4;
        TRUVMemoryStream base;
        if (size > 5)
            base.Write(data + 5, int32_t(size - 5));
        base.SetPosition(0);
        Refused([&] {
            TRUVCompressedBLOBStream blob(base, descriptor, false, data[4] >= 128);
            std::vector<uint8_t> piece(4096);
            for (int i = 0; i < 1024 && blob.Read(piece.data(), int32_t(piece.size())) > 0; ++i) {
            }
        });
    }

    // The searches run twice: on the pages as the store's (changes applied)
    // and on pages the session is still changing (dirty), so that neither
    // state lets a node's items be used unchecked.
    static void FeedNodes(const uint8_t* data, size_t size)
    {
        for (const bool changing : {false, true}) {
            NodeSource source;
            for (int32_t i = 0; i < 4; ++i) {
                TRUVPage* page = source.Store().AddPage(1);
                const size_t from = size_t(i) * 512;
                if (from < size)
                    std::memcpy(page->Buffer, data + from, std::min<size_t>(512, size - from));
                source.Store().ReleasePage(page);
            }
            if (!changing)
                source.Store().ApplyChanges(1);
            SearchNodes(source);
            source.Store().CancelChanges(1);
        }
    }

private:
    class NodeSource;
    // Every kind of search from the root (page 0), each checked as the index
    // checks the root it fetches.
    static void SearchNodes(NodeSource& source)
    {
        const uint8_t recordID[6] = {1, 0, 0, 0, 0, 0};
        const uint8_t key[4] = {0, 0, 0, 0};
        for (int operation = 0; operation < 5; ++operation) {
            Refused([&] {
                TRUVBTreePageHolder root(source, source.FetchChecked(1, 0));
                TRUVKeyPath path;
                switch (operation) {
                case 0: root->GoFirst(1, path); break;
                case 1: root->GoLast(1, path); break;
                case 2: root->FindExact(1, nullptr, path, recordID); break;
                case 3: root->FindExact(1, key, path, recordID); break;
                default: root->FindByCondition(1, true, path, sctGreaterOrEqual, key); break;
                }
            });
        }
    }

    // A page source over a memory store of 512-byte pages with a 4-byte key.
    class NodeSource : public TRUVBTreePageSource {
    public:
        NodeSource()
        {
            keyRef_.KeySize = 4;
            const int32_t saved = DefaultMemoryPageSize;
            DefaultMemoryPageSize = 512;
            store_ = std::make_unique<TRUVMemoryPageManager>();
            DefaultMemoryPageSize = saved;
        }
        TRUVBTreePage* NewPage(int32_t sessionID) override { return new TRUVBTreePage(store_->AddPage(sessionID), *this); }
        TRUVBTreePage* GetPage(int32_t sessionID, int32_t pageNo) override
        {
            return new TRUVBTreePage(store_->GetPage(sessionID, pageNo), *this);
        }
        void ReleasePage(TRUVBTreePage* page) override
        {
            store_->ReleasePage(page->Page());
            delete page;
        }
        void FreePage(int32_t sessionID, int32_t pageNo) override { store_->RemovePage(sessionID, pageNo); }
        const TRUVBTreeKeyRef& KeyRef() const override { return keyRef_; }
        TRUVMemoryPageManager& Store() { return *store_; }

    private:
        TRUVBTreeKeyRef keyRef_;
        std::unique_ptr<TRUVMemoryPageManager> store_;
    };

    template <typename Action>
    static void Refused(Action action)
    {
        try {
            action();
        } catch (const ERUVException&) {
            // A refusal of damaged bytes: fine.
        }
    }

    static void WriteFile(const std::string& name, const uint8_t* data, size_t size)
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    // Every reader of the open file, then an allocation, a free and a commit.
    void ReadEverything(TRUVDiskPageManager& manager)
    {
        Refused([&] {
            std::vector<bool> owned;
            CollectOwnedPages(manager, nullptr, owned);
        });
        Refused([&] {
            TRUVInternalDBFile file(&manager, nullptr, RUVPageTypeIDTableMetadata);
            file.OpenFile(metadataPage_, false);
            file.ReadFile(SystemSessionID);
        });
        Refused([&] { manager.FreeSpace()->GetFreePageCount(); });
        Refused([&] { manager.FreePage(manager.AllocatePageNo()); });
        Refused([&] { manager.FreePage(dataPages_.back()); });
        Refused([&] {
            TRUVPage* page = manager.GetPage(SystemSessionID, dataPages_.front());
            page->GetData()[0] = 'x';
            page->Dirty = true;
            manager.ReleasePage(page);
            manager.ApplyChanges(SystemSessionID);
        });
        Refused([&] { manager.CancelChanges(SystemSessionID); });
    }

    std::string folder_;
    std::string sound_;
    std::string work_;
    std::vector<uint8_t> image_;
    int32_t metadataPage_ = -1;
    std::vector<int32_t> dataPages_;
};

}  // namespace ruv::testsupport
