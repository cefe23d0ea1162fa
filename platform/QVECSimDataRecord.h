// The application's data-model records and the navigation between them.
#ifndef QVECSIMDATARECORD_H
#define QVECSIMDATARECORD_H

class QVECSimDataRecord;

// A handle onto an object of the data model that may refer to records. Copies act on the same
// object. A default-constructed handle refers to nothing and is not Valid.
class QVECSimNavObject {
  public:
    QVECSimNavObject();
    QVECSimNavObject(const QVECSimNavObject& other);
    QVECSimNavObject& operator=(const QVECSimNavObject& other);
    virtual ~QVECSimNavObject();

    // True when the handle refers to an existing object.
    virtual bool Valid() const;
    // Sets `out` to the record this object refers to under `typeIndex`; `out` is not Valid
    // afterwards when there is none.
    void Referent(int typeIndex, QVECSimDataRecord& out) const;

    // The shared state behind the handle, defined by the library that implements it.
    struct Node;

  private:
    friend struct QVEStandInAccess;
    Node* m_node;
};

// A handle onto one record, with int and bool attributes addressed by index from 0.
class QVECSimDataRecord : public QVECSimNavObject {
  public:
    QVECSimDataRecord();
    QVECSimDataRecord(const QVECSimDataRecord& other);
    QVECSimDataRecord& operator=(const QVECSimDataRecord& other);
    ~QVECSimDataRecord() override;

    bool Valid() const override;
    int GetInt(int attribute) const;
    bool GetBool(int attribute) const;
};

// The type index under which Referent finds the referent of type `type` in `fragment`.
int ads_CoreFragmentTypeIndex(int fragment, int type);

#endif  // QVECSIMDATARECORD_H
