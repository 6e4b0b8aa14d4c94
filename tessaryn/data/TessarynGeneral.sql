-- General database: the models, their default scenario parameters and the set-up values.
-- Read only by the program. Yes/No columns hold -1 (true) and 0 (false).

CREATE TABLE Setup (
  Id INTEGER PRIMARY KEY,
  PatchGridMax INTEGER NOT NULL,
  GridDivide INTEGER NOT NULL,
  Debug INTEGER NOT NULL DEFAULT 0,
  DoPatchSpraying INTEGER NOT NULL DEFAULT -1,
  DoUniformPatch INTEGER NOT NULL DEFAULT -1,
  RunWithInterface INTEGER NOT NULL DEFAULT -1,
  ModelMDB TEXT,
  ScenarioMDB TEXT
);

-- The most grid cells is read as a 16-bit number, so 32767 is the largest it can hold: a field of
-- 75 acres in cells of 10 ft, evaluated in about a second.
INSERT INTO Setup (PatchGridMax, GridDivide, Debug, DoPatchSpraying, DoUniformPatch, RunWithInterface, ModelMDB, ScenarioMDB)
VALUES (32767, 10, 0, -1, -1, -1, 'TessarynDemoCorn', 'TessarynScenario');

CREATE TABLE Models (
  Id INTEGER PRIMARY KEY,
  ModelID INTEGER NOT NULL,
  ModelName TEXT NOT NULL,
  DLLName TEXT,
  MDBName TEXT,
  CropId TEXT NOT NULL,
  PopTypeID TEXT NOT NULL,
  WdUserUnit TEXT,
  SdUserUnit TEXT,
  YieldUnit TEXT,
  AreaUnit TEXT,
  HerbUnit TEXT,
  SprayUnit TEXT,
  Developers TEXT
);

INSERT INTO Models (Id, ModelID, ModelName, DLLName, MDBName, CropId, PopTypeID, WdUserUnit, SdUserUnit, YieldUnit, AreaUnit, HerbUnit, SprayUnit, Developers)
VALUES (1, 1, 'Demo corn - annual weeds', NULL, 'TessarynDemoCorn', 'CORN', 'A', 'plants/sq yd', 'seeds/sq yd', 'bu/acre', 'acre', 'lb ai/acre', 'gal/acre',
        'Demonstration model shipped with Tessaryn. Its crop, weed and herbicide rows are invented for trying the program and are not advice for any field.');
INSERT INTO Models (Id, ModelID, ModelName, DLLName, MDBName, CropId, PopTypeID, WdUserUnit, SdUserUnit, YieldUnit, AreaUnit, HerbUnit, SprayUnit, Developers)
VALUES (2, 2, 'Demo soybean - post-emergence only', NULL, 'TessarynDemoSoybean', 'SOY', 'S', 'plants/sq yd', 'seeds/sq yd', 'bu/acre', 'acre', 'lb ai/acre', 'gal/acre',
        'Demonstration model shipped with Tessaryn, with post-emergence tactics only. Its rows are invented for trying the program and are not advice for any field.');

-- One row per model, in the order of Models.Id: the program pairs the two tables by position.
CREATE TABLE ModelDefaults (
  Id INTEGER PRIMARY KEY,
  ModelID INTEGER NOT NULL,
  ModelName TEXT NOT NULL,
  CropHybridId TEXT NOT NULL,
  PlantingDate TEXT NOT NULL,
  WeedFreeYield REAL NOT NULL,
  CropSellingPrice REAL NOT NULL,
  POSTSprayRate REAL NOT NULL,
  POSTCost REAL NOT NULL,
  PRECost REAL,
  PPICost REAL,
  SiteSpecificCost REAL NOT NULL,
  Tactics TEXT NOT NULL
);

INSERT INTO ModelDefaults (Id, ModelID, ModelName, CropHybridId, PlantingDate, WeedFreeYield, CropSellingPrice, POSTSprayRate, POSTCost, PRECost, PPICost, SiteSpecificCost, Tactics)
VALUES (1, 1, 'Demo corn - annual weeds', 'CN-CONV1', '2026-05-01', 160, 4.00, 15, 6.00, 5.50, 8.00, 3.00, 'A');
INSERT INTO ModelDefaults (Id, ModelID, ModelName, CropHybridId, PlantingDate, WeedFreeYield, CropSellingPrice, POSTSprayRate, POSTCost, PRECost, PPICost, SiteSpecificCost, Tactics)
VALUES (2, 2, 'Demo soybean - post-emergence only', 'SB-CONV3', '2026-05-15', 50, 11.00, 15, 6.00, 0, 0, 3.00, 'A');
