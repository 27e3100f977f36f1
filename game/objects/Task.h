// Fixed pools of equal slots and the ring node every pooled object starts with.
//
// A pool is one block of (count + 2) slots allocated once. Slot 0 heads the ring of active
// tasks (doubly linked, oldest at head.next), slot 1 the ring of free slots (singly linked, a
// stack: the slot freed last is handed out next). Beside the block each slot keeps a stamp: 0
// while no object lives in it, and a number no other object has had while one does, so that
// references made to one object never reach the next object of the slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace GameObject {

// The ring node. Its destructor unlinks it and frees nothing.
class ITask {
public:
    ITask() = default;
    ITask(const ITask&) = delete;
    ITask& operator=(const ITask&) = delete;
    virtual ~ITask();

    ITask* Previous = nullptr;
    ITask* Next = nullptr;
};

}  // namespace GameObject

namespace TaskSystem {

class CTaskList {
public:
    // An allocation failure propagates.
    CTaskList(std::int32_t count, std::int32_t slotSize);
    ~CTaskList();
    CTaskList(const CTaskList&) = delete;
    CTaskList& operator=(const CTaskList&) = delete;

    // A free slot, or null with the log line when none is left.
    void* New();
    // The slot goes back to the front of the free ring; whatever lived there loses its stamp.
    void Delete(void* slot);

    GameObject::ITask* ActiveHead() { return m_Active; }
    GameObject::ITask* FreeHead() { return m_Free; }
    std::int32_t Count() const { return m_Count; }
    std::int32_t SlotSize() const { return m_SlotSize; }

    // The slot index of an address inside a usable slot, else -1.
    std::int32_t SlotOf(const void* p) const;
    void* SlotAddress(std::int32_t slot) const {
        return m_Buffer + static_cast<std::ptrdiff_t>(slot) * m_SlotSize;
    }
    std::uint32_t Stamp(std::int32_t slot) const { return m_Stamps[slot]; }
    // Gives the slot a new stamp (an object now lives in it) / takes it away.
    std::uint32_t MarkLive(std::int32_t slot);
    void MarkDead(std::int32_t slot) { m_Stamps[slot] = 0; }

private:
    std::byte* m_Buffer = nullptr;
    GameObject::ITask* m_Active = nullptr;
    GameObject::ITask* m_Free = nullptr;
    std::int32_t m_SlotSize = 0;
    std::int32_t m_Count = 0;
    std::unique_ptr<std::uint32_t[]> m_Stamps;
};

// A stamp no slot or record has had before (never 0).
std::uint32_t NewStamp();

}  // namespace TaskSystem
