// Feeds damaged pages to the disk record manager's readers, for the fuzz
// target and its regression test. One database file holds a table with a
// few records whose texts and BLOBs sit in a small data page and in a large
// chain; each input overwrites bytes of one of those stored pages inside a
// session, then every reader runs over them (navigation both ways, record
// numbers, existence, data items, updates and deletes), and the session's
// changes are cancelled. Readers may refuse a damaged page with an engine
// error; anything else (a crash, another exception, a leak) is a fault.
//
// Input: byte 0 picks the page (mod 6: rows page, text page, BLOB page,
// first and second page of a BLOB chain, map page) and bit 7 sets repair
// mode; bytes 1-2 are the
// little-endian offset in the page image (header included) where the rest
// of the input is written.
#pragma once

#include "engine/core/disk_record_manager.h"
#include "engine/storage/blob_place.h"
#include "engine/base/byte_order.h"
#include "engine/storage/disk_record_test_table.h"
#include "base/errors/errors.h"
#include "engine/storage/held_page.h"
#include "engine/base/memory.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

namespace ruv::testsupport {

class DamagedRecordPages {
public:
    DamagedRecordPages()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt_damageXXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
        table_.AddField("ID", AdvancedType::Integer);
        table_.AddField("Note", AdvancedType::Varchar, 9000, 1, 6);
        table_.AddField("Tag", AdvancedType::Varchar, 40);
        table_.AddField("Data", AdvancedType::BLOB);
        CreateTableDatabase(manager_, table_, folder_ + "/damage.zt3");
        records_ = std::make_unique<TRUVDiskRecordManager>(&table_, &manager_, table_.DiskRecordSize(),
                                                           table_.RecordBufferSize());
        records_->LoadPageMaps(Session);
        for (int32_t i = 0; i < 6; ++i)
            AddRecord(i);
        targets_.push_back(records_->PageMaps().MapFile().Rows[0].PageNo);
        records_->SavePageMaps(Session);
        manager_.ApplyChanges(Session);
        state_ = records_->SavePageMapState();
    }
    ~DamagedRecordPages()
    {
        records_.reset();
        manager_.CloseDatabase();
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    DamagedRecordPages(const DamagedRecordPages&) = delete;
    DamagedRecordPages& operator=(const DamagedRecordPages&) = delete;

    // The stored pages an input can damage.
    const std::vector<int32_t>& Targets() const { return targets_; }

    void Feed(const uint8_t* data, size_t size)
    {
        if (size < 3 || targets_.empty())
            return;
        const int32_t pageNo = targets_[data[0] % targets_.size()];
        records_->RepairMode = (data[0] & 0x80) != 0 ? 1 : 0;
        const size_t offset = LoadUInt16LE(data + 1);
        Attempt([&] {
            HeldPage page(&manager_, manager_.GetPage(Session, pageNo));
            const size_t pageSize = page->GetPageSize();
            if (offset < pageSize)
                std::memcpy(page->GetHeader() + offset, data + 3, std::min(size - 3, pageSize - offset));
            page->Dirty = true;
        });
        ReadEverything();
        manager_.CancelChanges(Session);
        records_->RestorePageMapState(state_.get());
    }

private:
    static constexpr int32_t Session = 4;

    template <typename Action>
    static void Attempt(Action action)
    {
        try {
            action();
        } catch (const ERUVException&) {
            // A refused damaged page is the expected outcome.
        }
    }

    void AddRecord(int32_t id)
    {
        std::vector<uint8_t> buffer(size_t(table_.RecordBufferSize()), 0);
        buffer[0] = 0;
        StoreInt32LE(buffer.data() + table_.Fields.GetFieldDef(0)->BufferOffset, id);
        const std::string note(id == 3 ? 7000 : 30 + id, char('a' + id));
        std::memcpy(buffer.data() + table_.Fields.GetFieldDef(1)->BufferOffset, note.data(), note.size());
        std::memcpy(buffer.data() + table_.Fields.GetFieldDef(2)->BufferOffset, "tag", 3);
        // A BLOB of random-looking bytes: the chain when it is long.
        const int32_t runSize = id == 4 ? 6000 : 20 + id;
        auto* block = static_cast<uint8_t*>(MemoryManager.GetMem(BlobBlockPrefixSize + runSize));
        StoreInt32LE(block, 1);
        StoreInt64LE(block + 4, runSize);
        for (int32_t i = 0; i < runSize; ++i)
            block[BlobBlockPrefixSize + i] = uint8_t(i * 131 + id);
        uint8_t* place = buffer.data() + table_.Fields.GetFieldDef(3)->BufferOffset;
        StoreBlobPointer(place, block);
        SetBlobPlaceLoaded(place, true);
        TRUVRecordID recordID;
        records_->AddRecord(buffer.data(), recordID, Session);
        ids_.push_back(recordID);
        if (targets_.empty())
            targets_.push_back(recordID.PageNo);
        // The items: the note and BLOB of record 0 (small pages) and the BLOB
        // of record 4 (a chain of two pages).
        if (id == 0) {
            HeldPage rows(&manager_, manager_.GetPage(Session, recordID.PageNo));
            const int32_t slotOffset = (records_->RecordsPerPage() + 7) / 8 +
                                       recordID.PageItemNo * records_->DiskRecordSize();
            targets_.push_back(TRUVDataItemRef::Read(rows->GetData() + slotOffset +
                                                     table_.Fields.GetFieldDef(1)->StoredOffset)
                                   .PageNo);
            targets_.push_back(TRUVDataItemRef::Read(place).PageNo);
        }
        if (id == 4) {
            const int32_t first = TRUVDataItemRef::Read(place).PageNo;
            HeldPage page(&manager_, manager_.GetPage(Session, first));
            targets_.push_back(first);
            targets_.push_back(GetNextPageNoOf(page->GetHeader()));
        }
    }

    void ReadEverything()
    {
        std::vector<uint8_t> buffer(size_t(table_.RecordBufferSize()), 0);
        for (uint8_t mode : {uint8_t(grmNext), uint8_t(grmPrior)}) {
            TRUVNavigationRequest request;
            request.SessionID = Session;
            request.Mode = mode;
            request.RecordBuffer = buffer.data();
            request.Bof = mode == grmNext;
            request.Eof = mode == grmPrior;
            for (int32_t step = 0; step < 20; ++step) {
                bool stop = false;
                Attempt([&] {
                    records_->NavigateRecordID(request);
                    stop = request.Result != nrRecordRead;
                    if (stop)
                        return;
                    const uint8_t* place = buffer.data() + table_.Fields.GetFieldDef(3)->BufferOffset;
                    if ((buffer[0] >> 3) & 1)
                        return;
                    TRUVDataItemHeader header;
                    uint8_t* payload = records_->ReadDataItem(Session, TRUVDataItemRef::Read(place), header);
                    MemoryManager.FreeAndNillMem(payload);
                });
                if (stop)
                    break;
            }
        }
        for (TRUVRecordID id : ids_) {
            Attempt([&] { records_->RecordExists(id, Session); });
            Attempt([&] {
                TRUVRecordID back;
                records_->RecNoToRecordID(Session, back, records_->RecordIDToRecNo(Session, id));
            });
            Attempt([&] { records_->GetRecNoByRecordID(id, Session); });
        }
        for (TRUVRecordID id : ids_) {
            Attempt([&] {
                TRUVNavigationRequest request;
                request.SessionID = Session;
                request.RecordID = id;
                request.RecordBuffer = buffer.data();
                records_->NavigateRecordID(request);
                if (request.Result == nrRecordRead)
                    records_->UpdateRecord(buffer.data(), id, Session);
            });
            Attempt([&] { records_->DeleteRecord(id, Session); });
        }
        Attempt([&] { records_->EmptyRecords(Session); });
    }

    std::string folder_;
    TestDiskTable table_;
    TRUVDiskPageManager manager_{{3, 1}};
    std::unique_ptr<TRUVDiskRecordManager> records_;
    std::unique_ptr<TRUVTablePFSMapState> state_;
    std::vector<TRUVRecordID> ids_;
    std::vector<int32_t> targets_;
};

}  // namespace ruv::testsupport
