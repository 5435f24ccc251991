// The journal of calls, the fault switches and the reference-counted object registry.
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "standin/standin_internal.h"

namespace Standin {

namespace {
std::vector<Call> TheJournal;
// Looked up by the caller's name as it is (std::less<>), so that a call made while the
// journal is off allocates nothing.
std::map<std::string, int, std::less<>> UseCounts;
// The count of each name by the address of the caller's text, a string literal: the calls
// of a paint find theirs without comparing names (a sweep makes millions of calls).
std::unordered_map<const char*, int*> UseCountsByText;
struct Fault {
    int Nth;
    long long Result;
};
std::multimap<std::string, Fault, std::less<>> Faults;
std::map<const void*, std::string> HandleNames;
std::vector<std::unique_ptr<Object>> Objects;
std::map<std::string, int> KindCounts;
int ObjectSerial = 0;
int ExtraReleaseCount = 0;
bool RecordingOn = true;
// Journal index of each call entered and not yet left (-1 when not recorded): calls nest,
// as when a window message is delivered inside another call.
std::vector<long> OpenCalls;
}  // namespace

std::string Arg(long long value)
{
    return std::to_string(value);
}
std::string Arg(unsigned long long value)
{
    return std::to_string(value);
}

std::string Hex(unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

std::string Arg(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Arg(const char* text)
{
    if (text == NULL) {
        return "NULL";
    }
    if ((uintptr_t)text < 0x10000) {
        return "MAKEINTRESOURCE(" + std::to_string((uintptr_t)text) + ")";
    }
    std::string quoted = "\"";
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; ++p) {
        if (*p >= 0x80 || *p < 0x20 || *p == '"' || *p == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", *p);
            quoted += escape;
        } else {
            quoted += (char)*p;
        }
    }
    return quoted + "\"";
}

std::string Handle(const void* handle)
{
    if (handle == nullptr) {
        return "NULL";
    }
    auto found = HandleNames.find(handle);
    return found != HandleNames.end() ? found->second : Hex((uintptr_t)handle);
}

std::string NameOf(const void* object)
{
    return Handle(object);
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : ", ") + parts[i];
    }
    return text;
}

void NameHandle(const void* handle, const std::string& name)
{
    HandleNames[handle] = name;
}

bool Recording()
{
    return RecordingOn;
}
void SetRecording(bool on)
{
    RecordingOn = on;
}

bool Enter(const char* name, const std::string& arguments, long long* faultResult)
{
    std::string_view called = name;
    int*& count = UseCountsByText[name];
    if (count == nullptr) {
        auto counted = UseCounts.find(called);
        if (counted == UseCounts.end()) {
            counted = UseCounts.emplace(called, 0).first;
        }
        count = &counted->second;
    }
    int use = ++*count;
    OpenCalls.push_back(RecordingOn ? (long)TheJournal.size() : -1);
    if (RecordingOn) {
        Call call;
        call.Name = name;
        call.Arguments = arguments;
        TheJournal.push_back(std::move(call));
    }
    auto range = Faults.equal_range(called);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.Nth == use) {
            *faultResult = it->second.Result;
            return true;
        }
    }
    return false;
}

void Leave(long long result, const void* object)
{
    if (OpenCalls.empty()) {
        return;
    }
    long index = OpenCalls.back();
    OpenCalls.pop_back();
    if (index < 0 || index >= (long)TheJournal.size()) {
        return;
    }
    TheJournal[index].Result = result;
    if (object != nullptr) {
        TheJournal[index].Object = Handle(object);
    }
}

void Abandon()
{
    if (OpenCalls.empty()) {
        return;
    }
    long index = OpenCalls.back();
    OpenCalls.pop_back();
    if (index >= 0 && index < (long)TheJournal.size()) {
        TheJournal[index].Result = NeverReturned;
    }
}

long CurrentCall()
{
    return OpenCalls.empty() ? -1 : OpenCalls.back();
}

void AttachDataTo(long call, const void* bytes, size_t size)
{
    if (bytes != nullptr && call >= 0 && call < (long)TheJournal.size()) {
        const unsigned char* begin = (const unsigned char*)bytes;
        TheJournal[call].Data.assign(begin, begin + size);
    }
}

void AttachData(const void* bytes, size_t size)
{
    AttachDataTo(CurrentCall(), bytes, size);
}

const std::vector<Call>& Journal()
{
    FinishPendingDraws();
    return TheJournal;
}

std::vector<std::string> JournalNames()
{
    std::vector<std::string> names;
    names.reserve(TheJournal.size());
    for (const Call& call : TheJournal) {
        names.push_back(call.Name);
    }
    return names;
}

std::vector<const Call*> CallsNamed(const std::string& name)
{
    FinishPendingDraws();
    std::vector<const Call*> calls;
    for (const Call& call : TheJournal) {
        if (call.Name == name) {
            calls.push_back(&call);
        }
    }
    return calls;
}

void ClearJournal()
{
    FinishPendingDraws();
    TheJournal.clear();
    for (long& index : OpenCalls) {
        index = -1;
    }
}

void FailCall(const std::string& name, int nth, long long result)
{
    Faults.insert({name, Fault{nth, result}});
}

Object::Object(const char* kind)
{
    Name = std::string(kind) + "#" + std::to_string(++ObjectSerial);
}

ULONG Object::AddReference()
{
    return ++References;
}

ULONG Object::ReleaseReference()
{
    long long unused;
    Enter("IUnknown::Release", Name, &unused);
    if (References == 0) {
        ++ExtraReleaseCount;
        Leave(0);
        return 0;
    }
    --References;
    Leave(References);
    if (References == 0) {
        LastReferenceGone();
    }
    return References;
}

void Object::DropReference()
{
    if (References == 0) {
        ++ExtraReleaseCount;
        return;
    }
    --References;
    if (References == 0) {
        LastReferenceGone();
    }
}

void Object::Unbind()
{
    if (Bindings > 0) {
        --Bindings;
    }
}

void KeepObject(Object* object)
{
    Objects.emplace_back(object);
}

int LiveObjects()
{
    int live = 0;
    for (auto& object : Objects) {
        live += object->Alive() ? 1 : 0;
    }
    return live;
}

std::vector<std::string> LiveObjectNames()
{
    std::vector<std::string> names;
    for (auto& object : Objects) {
        if (object->Alive()) {
            names.push_back(object->Name);
        }
    }
    return names;
}

int ExtraReleases()
{
    return ExtraReleaseCount;
}

void ResetObjects()
{
    ResetDirect3D();
    Objects.clear();
    ObjectSerial = 0;
    ExtraReleaseCount = 0;
    TheJournal.clear();
    OpenCalls.clear();
    UseCounts.clear();
    UseCountsByText.clear();
    Faults.clear();
    HandleNames.clear();
    RecordingOn = true;
}

}  // namespace Standin
