#include "game/objects/Task.h"

#include <cstdint>
#include <new>

#include "framework/Log.h"

namespace GameObject {

ITask::~ITask() {
    if (Previous) Previous->Next = Next;
    if (Next) Next->Previous = Previous;
    Previous = Next = nullptr;
}

}  // namespace GameObject

namespace TaskSystem {

namespace {

// The ring heads are bare link pairs laid over slots 0 and 1.
struct SHead final : GameObject::ITask {};

constexpr std::size_t kAlign = alignof(std::max_align_t);

}  // namespace

std::uint32_t NewStamp() {
    static std::uint32_t next = 0;
    if (++next == 0) ++next;
    return next;
}

CTaskList::CTaskList(std::int32_t count, std::int32_t slotSize) {
    if (count < 0) count = 0;
    // Slots stay aligned for any object placed in them.
    const std::size_t size =
        (static_cast<std::size_t>(slotSize < static_cast<std::int32_t>(sizeof(SHead))
                                      ? static_cast<std::int32_t>(sizeof(SHead))
                                      : slotSize) +
         kAlign - 1) /
        kAlign * kAlign;
    const std::size_t slots = static_cast<std::size_t>(count) + 2;
    if (slots > static_cast<std::size_t>(PTRDIFF_MAX) / size) throw std::bad_alloc();
    m_Buffer = static_cast<std::byte*>(::operator new (slots* size, std::align_val_t{kAlign}));
    try {
        m_Stamps = std::make_unique<std::uint32_t[]>(slots);
    } catch (...) {
        ::operator delete (m_Buffer, std::align_val_t{kAlign});
        throw;
    }
    m_SlotSize = static_cast<std::int32_t>(size);
    m_Count = count;
    m_Active = new (SlotAddress(0)) SHead();
    m_Free = new (SlotAddress(1)) SHead();
    m_Active->Previous = m_Active->Next = m_Active;
    GameObject::ITask* previous = m_Free;
    for (std::int32_t i = 2; i < count + 2; ++i) {
        // A free slot holds a bare ring node, so that its links are those of a real object.
        GameObject::ITask* slot = new (SlotAddress(i)) SHead();
        previous->Next = slot;
        previous = slot;
    }
    previous->Next = m_Free;
    m_Free->Previous = nullptr;
}

CTaskList::~CTaskList() {
    // The heads' destructors would write through their links; the ring is not kept any more.
    ::operator delete (m_Buffer, std::align_val_t{kAlign});
}

void* CTaskList::New() {
    if (m_Free->Next == m_Free) {
        My::Log::Line(L"●TaskSystem::CTaskList::New() : フリータスクが不足しています");
        return nullptr;
    }
    GameObject::ITask* slot = m_Free->Next;
    m_Free->Next = slot->Next;
    return slot;
}

void CTaskList::Delete(void* p) {
    const std::int32_t index = SlotOf(p);
    if (index < 0) return;
    m_Stamps[index] = 0;
    // The object is gone; a bare ring node takes its place in the free ring.
    GameObject::ITask* slot = new (SlotAddress(index)) SHead();
    slot->Next = m_Free->Next;
    m_Free->Next = slot;
}

std::int32_t CTaskList::SlotOf(const void* p) const {
    // As integers: the address may belong to no pool at all.
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto base = reinterpret_cast<std::uintptr_t>(m_Buffer);
    const auto size = static_cast<std::uintptr_t>(m_SlotSize);
    if (at < base + 2 * size || at >= base + (static_cast<std::uintptr_t>(m_Count) + 2) * size)
        return -1;
    return static_cast<std::int32_t>((at - base) / size);
}

std::uint32_t CTaskList::MarkLive(std::int32_t slot) {
    return m_Stamps[slot] = NewStamp();
}

}  // namespace TaskSystem
