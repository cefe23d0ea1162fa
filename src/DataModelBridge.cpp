// Filling the value classes from the application: a source unit system from the service layer
// and a dimension from the dimension record of a field.
#include "QVESimUnitsUtils.h"

QVESimUnitsResult QVESimUnitsGetSourceToSIFactors(QVECSrvUnitSystem service,
                                                  QVESimUnitsUnitSystem& destination) {
    struct Step {
        double (QVECSrvUnitSystem::*get)() const;
        QVESimUnitsResult (QVESimUnitsUnitSystem::*set)(double);
    };
    // The service layer has no solid-angle factor of its own: the angle factor serves for both.
    const Step steps[] = {
        {&QVECSrvUnitSystem::GetAmtOfSubToSIConvFactor, &QVESimUnitsUnitSystem::SetamtOfSubFactor},
        {&QVECSrvUnitSystem::GetAngleToSIConvFactor, &QVESimUnitsUnitSystem::SetangleFactor},
        {&QVECSrvUnitSystem::GetElectricCurrentToSIConvFactor,
         &QVESimUnitsUnitSystem::SetelectricCurrentFactor},
        {&QVECSrvUnitSystem::GetLengthToSIConvFactor, &QVESimUnitsUnitSystem::SetlengtFactor},
        {&QVECSrvUnitSystem::GetLumIntensityToSIConvFactor,
         &QVESimUnitsUnitSystem::SetlumIntensityFactor},
        {&QVECSrvUnitSystem::GetMassToSIConvFactor, &QVESimUnitsUnitSystem::SetmassFactor},
        {&QVECSrvUnitSystem::GetAngleToSIConvFactor, &QVESimUnitsUnitSystem::SetsolidAngleFactor},
        {&QVECSrvUnitSystem::GetTemperatureToSIConvFactor,
         &QVESimUnitsUnitSystem::SettemperatureFactor},
        {&QVECSrvUnitSystem::GetTemperatureToSIOffset,
         &QVESimUnitsUnitSystem::SettemperatureOffset},
        {&QVECSrvUnitSystem::GetTimeToSIConvFactor, &QVESimUnitsUnitSystem::SettimeFactor},
    };
    for (const Step& step : steps) {
        if ((destination.*step.set)((service.*step.get)()) < 0) return E_FAIL;
    }
    return S_OK;
}

QVESimUnitsResult QVESimUnitsGetPhysicalDimensionOfField(QVECSimDataRecord field,
                                                         QVECSimDataRecord& dimension) {
    QVECSimDataRecord quantityRecord;
    field.Referent(ads_CoreFragmentTypeIndex(16, 58), quantityRecord);
    if (!quantityRecord.Valid()) return S_FALSE;
    quantityRecord.Referent(ads_CoreFragmentTypeIndex(16, 38), dimension);
    return dimension.Valid() ? S_OK : S_FALSE;
}

QVESimUnitsResult QVESimUnitsGetDimensionFromPhysicalDimension(
    QVECSimDataRecord record, QVESimUnitsPhysicalDimension& destination) {
    struct Quantity {
        int denominatorAttribute;  // the numerator follows it
        QVESimUnitsResult (QVESimUnitsPhysicalDimension::*set)(double);
    };
    const Quantity quantities[] = {
        {0, &QVESimUnitsPhysicalDimension::SetamtOfSubDim},
        {2, &QVESimUnitsPhysicalDimension::SetangleDim},
        {4, &QVESimUnitsPhysicalDimension::SetelectricCurrentDim},
        {7, &QVESimUnitsPhysicalDimension::SetlengtDim},
        {9, &QVESimUnitsPhysicalDimension::SetlumIntensityDim},
        {11, &QVESimUnitsPhysicalDimension::SetmassDim},
        {13, &QVESimUnitsPhysicalDimension::SetsolidAngleDim},
        {15, &QVESimUnitsPhysicalDimension::SettemperatureDim},
        {17, &QVESimUnitsPhysicalDimension::SettimeDim},
    };
    constexpr int kTemperatureOffsetAttribute = 6;
    for (const Quantity& quantity : quantities) {
        const int denominator = record.GetInt(quantity.denominatorAttribute);
        const int numerator = record.GetInt(quantity.denominatorAttribute + 1);
        // An exponent is a real number: 1/2 is 0.5. Dividing in double keeps it so, and every
        // quotient of two ints that divide evenly is exact in double.
        if (denominator == 0) return E_FAIL;
        const double exponent = static_cast<double>(numerator) / static_cast<double>(denominator);
        if ((destination.*quantity.set)(exponent) < 0) return E_FAIL;
    }
    if (destination.IsTemperatureOffset(record.GetBool(kTemperatureOffsetAttribute)) < 0) {
        return E_FAIL;
    }
    return S_OK;
}
