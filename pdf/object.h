// TPdfObject and the simple values. An object is born direct (number -1); the
// object table (TPdfXref) makes it indirect by giving it a number and taking ownership.
// Containers never hold an indirect object itself: they hold a TPdfVirtualObject placeholder
// with its number, written as a reference "12 0 R".
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>

namespace certfill::pdf {

class TPdfWrite;

enum TPdfObjectType { otDirectObject = 0, otIndirectObject = 1, otVirtualObject = 2 };

class TPdfObject {
 public:
  TPdfObject() = default;
  virtual ~TPdfObject() = default;
  TPdfObject(const TPdfObject&) = delete;
  TPdfObject& operator=(const TPdfObject&) = delete;

  // Writes the object where it is used: its value when direct, else a reference "n g R".
  void WriteTo(TPdfWrite& W);
  // Writes the definition "n g obj\n<value>\nendobj\n"; EPdfInvalidOperation "WriteValueTo"
  // unless the object is indirect.
  void WriteValueTo(TPdfWrite& W);
  // True when the written form starts with its own delimiter, so no space is needed before it
  // inside an array or dictionary.
  virtual bool SpaceNotNeeded() const { return false; }

  // Stores the number; the object becomes indirect for a number above 0, direct otherwise.
  void SetObjectNumber(int32_t value);
  TPdfObjectType ObjectType() const { return FObjectType; }
  int32_t ObjectNumber() const { return FObjectNumber; }
  int32_t GenerationNumber() const { return FGenerationNumber; }

  // Held back objects are written by the document's final pass only, not at page flushes.
  bool SaveAtTheEnd() const { return FSaveAtTheEnd; }
  void SetSaveAtTheEnd(bool value) { FSaveAtTheEnd = value; }
  void ForceSaveNow() { FSaveAtTheEnd = false; }

 protected:
  // Writes the value.
  virtual void InternalWriteTo(TPdfWrite& W) = 0;

  TPdfObjectType FObjectType = otDirectObject;
  int32_t FObjectNumber = -1;
  int32_t FGenerationNumber = 0;
  bool FSaveAtTheEnd = false;
};

// Gives indirect objects their numbers and finds them again (TPdfXref is the implementation).
class TPdfObjectMgr {
 public:
  virtual ~TPdfObjectMgr() = default;
  // Takes the object, makes it indirect with the next number and returns it.
  virtual TPdfObject* AddObject(std::unique_ptr<TPdfObject> AObject) = 0;
  // The object with that number, or nullptr.
  virtual TPdfObject* GetObject(int32_t ObjectID) const = 0;

  template <std::derived_from<TPdfObject> T>
  T* AddObject(std::unique_ptr<T> AObject) {
    return static_cast<T*>(AddObject(std::unique_ptr<TPdfObject>(std::move(AObject))));
  }
};

class TPdfNull : public TPdfObject {
 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

class TPdfBoolean : public TPdfObject {
 public:
  explicit TPdfBoolean(bool AValue = false) : FValue(AValue) {}
  bool Value() const { return FValue; }
  void SetValue(bool v) { FValue = v; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  bool FValue;
};

class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(int32_t AValue = 0) : FValue(AValue) {}
  int32_t Value() const { return FValue; }
  void SetValue(int32_t v) { FValue = v; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  int32_t FValue;
};

class TPdfReal : public TPdfObject {
 public:
  explicit TPdfReal(double AValue = 0) : FValue(AValue) {}
  double Value() const { return FValue; }
  void SetValue(double v) { FValue = v; }

 protected:
  void InternalWriteTo(TPdfWrite& W) override;

 private:
  double FValue;
};

// A placeholder for an indirect object inside a container; written as "n 0 R".
class TPdfVirtualObject : public TPdfObject {
 public:
  explicit TPdfVirtualObject(int32_t AObjectId);

 protected:
  void InternalWriteTo(TPdfWrite& W) override;
};

}  // namespace certfill::pdf
