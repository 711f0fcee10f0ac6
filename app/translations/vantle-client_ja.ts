<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>BackupSetText</name>
    <message>
        <source>the chips&apos; image was not kept with this map backup: an identical one was already kept, and which one was not recorded</source>
        <translation>このマップのバックアップにはチップのイメージを保存していません。同じイメージが既に保存されていたためですが、それがどれかは記録されていません</translation>
    </message>
    <message>
        <source>no map backup of the same date and time</source>
        <translation>同じ日時のマップのバックアップがありません</translation>
    </message>
    <message>
        <source>no backup set %1</source>
        <translation>バックアップセット %1 はありません</translation>
    </message>
    <message>
        <source>%1 names %2 backup sets; give more of the id</source>
        <translation>%1 に当てはまるバックアップセットが %2 個あります。ID をもっと長く指定してください</translation>
    </message>
    <message>
        <source>it lists no %1 file</source>
        <translation>%1 のファイルが記載されていません</translation>
    </message>
    <message>
        <source>%1 is not there</source>
        <translation>%1 がありません</translation>
    </message>
    <message>
        <source>%1 has %2 bytes; %3 were kept</source>
        <translation>%1 は %2 バイトですが、保存したのは %3 バイトです</translation>
    </message>
    <message>
        <source>%1 no longer holds what was kept (its SHA-256 differs)</source>
        <translation>%1 の内容は保存したときと違います（SHA-256 が異なります）</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
</context>
<context>
    <name>BackupsDialog</name>
    <message>
        <source>Backups</source>
        <translation>バックアップ</translation>
    </message>
    <message>
        <source>%1
%2 in all. The program never deletes a backup.</source>
        <translation>%1
合計 %2。このプログラムがバックアップを削除することはありません。</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>セット</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>What the cassette held</source>
        <translation>カセットの内容</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>not recorded</source>
        <translation>記録なし</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>Write SRAM</source>
        <translation>SRAM 書き込み</translation>
    </message>
    <message>
        <source>Cannot be put back: %1</source>
        <translation>戻せません: %1</translation>
    </message>
    <message>
        <source>No backup sets yet.</source>
        <translation>バックアップセットはまだありません。</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>戻す</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>CassetteText</name>
    <message>
        <source>1 game</source>
        <translation>1 本のゲーム</translation>
    </message>
    <message>
        <source>%1 games</source>
        <translation>%1 本のゲーム</translation>
    </message>
    <message>
        <source>game %1, past the end of the image</source>
        <translation>ゲーム %1（イメージの範囲外）</translation>
    </message>
    <message>
        <source>game %1, no title</source>
        <translation>ゲーム %1（タイトルなし）</translation>
    </message>
    <message>
        <source>nothing that could be read</source>
        <translation>読み取れるものはありません</translation>
    </message>
    <message>
        <source>the menu and no games</source>
        <translation>メニューのみでゲームはありません</translation>
    </message>
    <message>
        <source>the menu and %1 (%2)</source>
        <translation>メニューと%1（%2）</translation>
    </message>
    <message>
        <source>one game (%1)</source>
        <translation>1 本のゲーム（%1）</translation>
    </message>
    <message>
        <source>no menu and no game header</source>
        <translation>メニューもゲームのヘッダーもありません</translation>
    </message>
    <message>
        <source>This image is a whole cassette with the menu and no games</source>
        <translation>このイメージはカセット全体で、メニューのみでゲームはありません</translation>
    </message>
    <message>
        <source>This image is a whole cassette with the menu and %1 (%2)</source>
        <translation>このイメージはカセット全体で、メニューと%1（%2）を含みます</translation>
    </message>
    <message>
        <source>This image is one game</source>
        <translation>このイメージは 1 本のゲームです</translation>
    </message>
    <message>
        <source>This image is neither a game nor a cassette image</source>
        <translation>このイメージはゲームでもカセットのイメージでもありません</translation>
    </message>
    <message>
        <source>both flash chips</source>
        <translation>両方のフラッシュチップ</translation>
    </message>
    <message>
        <source>flash chip 0</source>
        <translation>フラッシュチップ 0</translation>
    </message>
    <message>
        <source>The cassette holds %1.</source>
        <translation>カセットの内容: %1。</translation>
    </message>
    <message>
        <source>whatever %1 holds will be replaced.</source>
        <translation>%1 の内容はすべて置き換えられます。</translation>
    </message>
    <message>
        <source>%1 will be replaced.</source>
        <translation>%1 は置き換えられます。</translation>
    </message>
    <message>
        <source>the menu will be replaced.</source>
        <translation>メニューは置き換えられます。</translation>
    </message>
    <message>
        <source>the menu and its game will be replaced.</source>
        <translation>メニューとそのゲームは置き換えられます。</translation>
    </message>
    <message>
        <source>the menu and both games will be replaced.</source>
        <translation>メニューと 2 本のゲームは置き換えられます。</translation>
    </message>
    <message>
        <source>the menu and all %1 games will be replaced.</source>
        <translation>メニューと %1 本すべてのゲームは置き換えられます。</translation>
    </message>
    <message>
        <source>the menu will be replaced; %1 lies on flash chip 1, which this Flash does not erase, but no menu will lead to it.</source>
        <translation>メニューは置き換えられます。%1 はこの書き込みで消去されないフラッシュチップ 1 に残りますが、メニューからは選べなくなります。</translation>
    </message>
    <message>
        <source>the menu and %1 of its %2 games (%3) will be replaced; %4 on flash chip 1, which this Flash does not erase, but no menu will lead to it.</source>
        <translation>メニューと %2 本のうち %1 本のゲーム（%3）は置き換えられます。%4。フラッシュチップ 1 はこの書き込みで消去されませんが、メニューからは選べなくなります。</translation>
    </message>
    <message>
        <source>%1 stays</source>
        <translation>%1 はフラッシュチップ 1 に残ります</translation>
    </message>
    <message>
        <source>%1 stay</source>
        <translation>%1 はフラッシュチップ 1 に残ります</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Save Log As...</source>
        <translation>ログを名前を付けて保存...</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>ログを消去</translation>
    </message>
    <message>
        <source>Save Log As</source>
        <translation>ログを名前を付けて保存</translation>
    </message>
    <message>
        <source>Log files (*.log *.txt);;All files (*)</source>
        <translation>ログファイル (*.log *.txt);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Cannot save the log to %1: %2</source>
        <translation>ログを %1 に保存できません: %2</translation>
    </message>
</context>
<context>
    <name>DatText</name>
    <message>
        <source>%1: cannot read it: %2</source>
        <translation>%1: 読み込めません: %2</translation>
    </message>
    <message>
        <source>%1: line %2, column %3: %4</source>
        <translation>%1: %2 行 %3 列: %4</translation>
    </message>
    <message>
        <source>the file holds no XML element</source>
        <translation>ファイルに XML 要素がありません</translation>
    </message>
    <message>
        <source>not a Logiqx DAT file: the outermost element is &lt;%1&gt;, not &lt;datafile&gt;</source>
        <translation>Logiqx DAT ファイルではありません: 最も外側の要素が &lt;datafile&gt; ではなく &lt;%1&gt; です</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: a rom without a valid size</source>
        <translation>ゲーム &quot;%1&quot;: 有効なサイズのない rom があります</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: crc &quot;%2&quot; is not 8 hex digits</source>
        <translation>ゲーム &quot;%1&quot;: crc &quot;%2&quot; が 16 進 8 桁ではありません</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: sha1 &quot;%2&quot; is not 40 hex digits</source>
        <translation>ゲーム &quot;%1&quot;: sha1 &quot;%2&quot; が 16 進 40 桁ではありません</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: sha256 &quot;%2&quot; is not 64 hex digits</source>
        <translation>ゲーム &quot;%1&quot;: sha256 &quot;%2&quot; が 16 進 64 桁ではありません</translation>
    </message>
    <message>
        <source>game &quot;%1&quot;: md5 &quot;%2&quot; is not 32 hex digits</source>
        <translation>ゲーム &quot;%1&quot;: md5 &quot;%2&quot; が 16 進 32 桁ではありません</translation>
    </message>
</context>
<context>
    <name>DeviceReport</name>
    <message>
        <source>%1: not a removable drive, passed over.</source>
        <translation>%1: リムーバブルドライブではないため、飛ばしました。</translation>
    </message>
    <message>
        <source>%1: no T-DRIVER.DMP, passed over.</source>
        <translation>%1: T-DRIVER.DMP がないため、飛ばしました。</translation>
    </message>
    <message>
        <source>%1: T-DRIVER.DMP cannot be read, passed over.</source>
        <translation>%1: T-DRIVER.DMP を読み込めないため、飛ばしました。</translation>
    </message>
    <message>
        <source>%1: the device appeared only now; try again.</source>
        <translation>%1: デバイスが今になって現れました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>No removable drive is mounted. Plug in the device and mount its drive (a desktop usually does this by itself); for a device in an unusual place, name its folder with --drive DIR.</source>
        <translation>リムーバブルドライブがマウントされていません。デバイスを接続し、そのドライブをマウントしてください (デスクトップ環境では通常自動で行われます)。通常と異なる場所にあるデバイスは、--drive DIR でそのフォルダーを指定してください。</translation>
    </message>
    <message>
        <source>No device connected</source>
        <translation>デバイス未接続</translation>
    </message>
    <message>
        <source>Device: %1 (%2, %3)</source>
        <translation>デバイス: %1 (%2、%3)</translation>
    </message>
    <message>
        <source>Device busy: in use by another program (%1, %2)</source>
        <translation>デバイス使用中: 別のプログラムが使っています (%1、%2)</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: no</source>
        <translation>T-DRIVER.DMP: なし</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: cannot be read</source>
        <translation>T-DRIVER.DMP: 読み込めません</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: yes</source>
        <translation>T-DRIVER.DMP: あり</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: yes  identity: %1</source>
        <translation>T-DRIVER.DMP: あり  識別情報: %1</translation>
    </message>
    <message>
        <source>  (not used: %1 comes first)</source>
        <translation>  (未使用: %1 が優先されます)</translation>
    </message>
    <message>
        <source>No removable drive was found. Plug in the device: Windows gives it a drive letter (D: or later) under This PC. If no new letter appears, plug it into another USB port. If its letter is listed above as not removable, name it with --drive, for example --drive E:\.</source>
        <translation>リムーバブルドライブが見つかりません。デバイスを接続してください。Windows は「PC」の下にドライブ文字 (D: 以降) を割り当てます。新しいドライブ文字が現れない場合は、別の USB ポートに接続してください。そのドライブ文字が上でリムーバブルではないと表示されている場合は、--drive で指定してください (例: --drive E:\)。</translation>
    </message>
    <message>
        <source>%1: in use by another program, passed over.</source>
        <translation>%1: 別のプログラムが使用中のため、飛ばしました。</translation>
    </message>
    <message>
        <source>T-DRIVER.DMP: yes  in use by another program</source>
        <translation>T-DRIVER.DMP: あり  別のプログラムが使用中</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Choose Folder...</source>
        <translation>フォルダーを選ぶ...</translation>
    </message>
</context>
<context>
    <name>DumpThread</name>
    <message>
        <source>The device has not answered for %1 s.</source>
        <translation>デバイスが %1 秒間応答していません。</translation>
    </message>
    <message>
        <source>The device&apos;s drive refuses writes%1: mount it writable.</source>
        <translation>デバイスのドライブが書き込みを拒否しています%1。書き込み可能にマウントしてください。</translation>
    </message>
    <message>
        <source>The device did not answer%1.</source>
        <translation>デバイスが応答しませんでした%1。</translation>
    </message>
    <message>
        <source>Cannot cancel: stopping now would leave the device&apos;s firmware half-written.</source>
        <translation>キャンセルできません: 今止めるとデバイスのファームウェアが書きかけのまま残ります。</translation>
    </message>
    <message>
        <source>Cannot cancel: stopping now would leave the cassette half-written.</source>
        <translation>キャンセルできません: 今止めるとカセットが書きかけのまま残ります。</translation>
    </message>
    <message>
        <source>No device.</source>
        <translation>デバイスがありません。</translation>
    </message>
    <message>
        <source>The device is in use by another program.</source>
        <translation>デバイスは別のプログラムが使用中です。</translation>
    </message>
    <message>
        <source>Process %1 holds it.</source>
        <translation>プロセス %1 が使用しています。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>デバイス: </translation>
    </message>
    <message>
        <source>Do not need update firmware</source>
        <translation>ファームウェアの更新は必要ありません</translation>
    </message>
    <message>
        <source>Not support update firmware for this device</source>
        <translation>このデバイスのファームウェア更新には対応していません</translation>
    </message>
    <message>
        <source>Unknown operation %1.</source>
        <translation>不明な処理 %1 です。</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>存在しません</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>フォルダーです</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>空です</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>it has %1 bytes; a map file has exactly %2</source>
        <translation>%1 バイトあります。マップファイルはちょうど %2 バイトです</translation>
    </message>
    <message>
        <source>Load rom file error: the map file (%1) cannot be used: %2.</source>
        <translation>ROM ファイルの読み込みエラー: マップファイル (%1) は使えません: %2。</translation>
    </message>
    <message>
        <source>Load map (%1) %2 bytes.</source>
        <translation>マップ (%1) %2 バイトを読み込みました。</translation>
    </message>
    <message>
        <source>it has %1 bytes after its copier header; the cassette holds %2</source>
        <translation>コピー機ヘッダーの後に %1 バイトあります。カセットの容量は %2 です</translation>
    </message>
    <message>
        <source>it has %1 bytes; the cassette holds %2</source>
        <translation>%1 バイトあります。カセットの容量は %2 です</translation>
    </message>
    <message>
        <source>Load rom file error: the ROM file (%1) cannot be used: %2.</source>
        <translation>ROM ファイルの読み込みエラー: ROM ファイル (%1) は使えません: %2。</translation>
    </message>
    <message>
        <source>The ROM file starts with a %1-byte copier header; it is skipped.</source>
        <translation>ROM ファイルの先頭に %1 バイトのコピー機ヘッダーがあります。これは飛ばします。</translation>
    </message>
    <message>
        <source>Load rom (%1) %2 bytes.</source>
        <translation>ROM (%1) %2 バイトを読み込みました。</translation>
    </message>
    <message>
        <source>The chip was still erasing after %1 status polls.</source>
        <translation>状態を %1 回確認しても、チップはまだ消去中でした。</translation>
    </message>
    <message>
        <source>The chip was still erasing after %1 s, longer than any such chip takes.</source>
        <translation>%1 秒経ってもチップはまだ消去中でした。この種のチップにかかる時間を超えています。</translation>
    </message>
    <message>
        <source>it is the map file</source>
        <translation>マップファイルそのものです</translation>
    </message>
    <message>
        <source>it has %1 bytes; a ROM has at least %2 (a map file has 512)</source>
        <translation>%1 バイトしかありません。ROM は %2 バイト以上です (マップファイルは 512 バイト)</translation>
    </message>
    <message>
        <source>%1 bytes, no game header found, %2</source>
        <translation>%1 バイト、ゲームヘッダーなし、%2</translation>
    </message>
    <message>
        <source>The ROM file (%1) is not a game or cassette image (%2); flashed as it is, as asked.</source>
        <translation>ROM ファイル (%1) はゲームでもカセットイメージでもありません (%2)。指示どおり、そのまま書き込みます。</translation>
    </message>
    <message>
        <source>Load rom file error: the ROM file (%1) is not a game or cassette image (%2); vantle-cli --force flashes it anyway.</source>
        <translation>ROM ファイルの読み込みエラー: ROM ファイル (%1) はゲームでもカセットイメージでもありません (%2)。vantle-cli --force なら、それでも書き込みます。</translation>
    </message>
    <message>
        <source>Nothing was written; the cassette is as it was.</source>
        <translation>何も書き込んでいません。カセットは元のままです。</translation>
    </message>
    <message>
        <source>, &quot;%1&quot;</source>
        <translation>、&quot;%1&quot;</translation>
    </message>
    <message>
        <source>The ROM file does not look like a game or a cassette image: %1.

</source>
        <translation>ROM ファイルはゲームにもカセットイメージにも見えません: %1。

</translation>
    </message>
    <message>
        <source>Flash %1 (%2 bytes%3) and the map file %4 into the cassette?

Its flash chips and map areas are erased first.</source>
        <translation>%1 (%2 バイト%3) とマップファイル %4 をカセットに書き込みますか?

先にフラッシュチップとマップ領域を消去します。</translation>
    </message>
    <message>
        <source> No backup of what they hold now is kept.</source>
        <translation> 現在の内容のバックアップは残しません。</translation>
    </message>
    <message>
        <source> What they hold now is backed up first, in %1.</source>
        <translation> 現在の内容は先に %1 にバックアップします。</translation>
    </message>
    <message>
        <source>The ROM file is not a game or cassette image (%1); flashed as it is, as asked.</source>
        <translation>ROM ファイルはゲームでもカセットイメージでもありません (%1)。指示どおり、そのまま書き込みます。</translation>
    </message>
    <message>
        <source>Not flashed: the answer was No. Nothing was written; the cassette is as it was.</source>
        <translation>書き込みませんでした: 答えは「いいえ」でした。何も書き込んでいません。カセットは元のままです。</translation>
    </message>
    <message>
        <source>The map areas hold the new map</source>
        <translation>マップ領域には新しいマップが入っています</translation>
    </message>
    <message>
        <source>The map areas may be partly erased</source>
        <translation>マップ領域は一部消去されている可能性があります</translation>
    </message>
    <message>
        <source>The map areas do not hold the new map</source>
        <translation>マップ領域には新しいマップが入っていません</translation>
    </message>
    <message>
        <source>the ROM is as it was</source>
        <translation>ROM は元のままです</translation>
    </message>
    <message>
        <source>chips 0 and 1 may be partly erased</source>
        <translation>チップ 0 と 1 は一部消去されている可能性があります</translation>
    </message>
    <message>
        <source>chip 0 may be partly erased</source>
        <translation>チップ 0 は一部消去されている可能性があります</translation>
    </message>
    <message>
        <source>chips 0 and 1 are erased</source>
        <translation>チップ 0 と 1 は消去済みです</translation>
    </message>
    <message>
        <source>chip 0 is erased</source>
        <translation>チップ 0 は消去済みです</translation>
    </message>
    <message>
        <source>chips 0 and 1 are erased and hold the new image up to %1</source>
        <translation>チップ 0 と 1 は消去済みで、%1 までは新しいイメージが入っています</translation>
    </message>
    <message>
        <source>chip 0 is erased and holds the new image up to %1</source>
        <translation>チップ 0 は消去済みで、%1 までは新しいイメージが入っています</translation>
    </message>
    <message>
        <source>the new image is written but did not check out</source>
        <translation>新しいイメージは書き込みましたが、照合で一致しませんでした</translation>
    </message>
    <message>
        <source>the cassette holds the new image, not checked</source>
        <translation>カセットには新しいイメージが入っています (未照合)</translation>
    </message>
    <message>
        <source>the ROM holds the new image</source>
        <translation>ROM には新しいイメージが入っています</translation>
    </message>
    <message>
        <source> Run Flash again (no backup of what the cassette held was kept).</source>
        <translation> もう一度書き込んでください (カセットの元の内容のバックアップはありません)。</translation>
    </message>
    <message>
        <source>%1; %2.</source>
        <translation>%1。%2。</translation>
    </message>
    <message>
        <source>Write Map file.</source>
        <translation>マップファイルを書き込みます。</translation>
    </message>
    <message>
        <source>Write Map success.</source>
        <translation>マップの書き込みに成功しました。</translation>
    </message>
    <message>
        <source>Write Map error.</source>
        <translation>マップの書き込みエラー。</translation>
    </message>
    <message>
        <source>The ROM is not written.</source>
        <translation>ROM は書き込んでいません。</translation>
    </message>
    <message>
        <source>There is an error in the flash process.</source>
        <translation>書き込み処理でエラーが発生しました。</translation>
    </message>
    <message>
        <source>Flash rom file.</source>
        <translation>ROM ファイルを書き込みます。</translation>
    </message>
    <message>
        <source>Flash rom success.</source>
        <translation>ROM の書き込みに成功しました。</translation>
    </message>
    <message>
        <source>Flash success.</source>
        <translation>書き込みに成功しました。</translation>
    </message>
    <message>
        <source>Flash rom error.</source>
        <translation>ROM の書き込みエラー。</translation>
    </message>
    <message>
        <source>Cannot back up the map areas: the device did not answer%1.</source>
        <translation>マップ領域をバックアップできません: デバイスが応答しませんでした%1。</translation>
    </message>
    <message>
        <source>Cannot back up the map areas: three reads gave three different answers.</source>
        <translation>マップ領域をバックアップできません: 3 回の読み出しで 3 通りの結果が出ました。</translation>
    </message>
    <message>
        <source>Two reads of the map areas differed; a third read settled it.</source>
        <translation>マップ領域の 2 回の読み出しが食い違いました。3 回目の読み出しで確定しました。</translation>
    </message>
    <message>
        <source>Back up the flash chips,please wait...</source>
        <translation>フラッシュチップをバックアップしています。お待ちください...</translation>
    </message>
    <message>
        <source>Cannot back up the flash chips: the device did not answer at %1%2.</source>
        <translation>フラッシュチップをバックアップできません: %1 でデバイスが応答しませんでした%2。</translation>
    </message>
    <message>
        <source>Cannot back up the flash chips: three reads at %1 gave three different answers.</source>
        <translation>フラッシュチップをバックアップできません: %1 での 3 回の読み出しで 3 通りの結果が出ました。</translation>
    </message>
    <message>
        <source>Two reads of the cassette at %1 differed; a third read settled it.</source>
        <translation>%1 でのカセットの 2 回の読み出しが食い違いました。3 回目の読み出しで確定しました。</translation>
    </message>
    <message>
        <source>Cannot back up the map areas: %1</source>
        <translation>マップ領域をバックアップできません: %1</translation>
    </message>
    <message>
        <source>Map areas backed up to %1</source>
        <translation>マップ領域を %1 にバックアップしました</translation>
    </message>
    <message>
        <source>Flash chips 0 and 1 (%1 MB)</source>
        <translation>フラッシュチップ 0 と 1 (%1 MB)</translation>
    </message>
    <message>
        <source>Flash chip 0 (%1 MB)</source>
        <translation>フラッシュチップ 0 (%1 MB)</translation>
    </message>
    <message>
        <source>%1 already backed up in %2.</source>
        <translation>%1 は %2 にバックアップ済みです。</translation>
    </message>
    <message>
        <source>Cannot back up the flash chips: %1</source>
        <translation>フラッシュチップをバックアップできません: %1</translation>
    </message>
    <message>
        <source>%1 backed up to %2.</source>
        <translation>%1 を %2 にバックアップしました。</translation>
    </message>
    <message>
        <source>Erase map,please wait...</source>
        <translation>マップを消去しています。お待ちください...</translation>
    </message>
    <message>
        <source>Erase map failed: the erase command did not reach the device%1.</source>
        <translation>マップの消去に失敗しました: 消去コマンドがデバイスに届きませんでした%1。</translation>
    </message>
    <message>
        <source>Erasing the map areas</source>
        <translation>マップ領域を消去中</translation>
    </message>
    <message>
        <source>Erase map failed.</source>
        <translation>マップの消去に失敗しました。</translation>
    </message>
    <message>
        <source>Erase chip success.</source>
        <translation>チップの消去に成功しました。</translation>
    </message>
    <message>
        <source>Flash map,please wait...</source>
        <translation>マップを書き込んでいます。お待ちください...</translation>
    </message>
    <message>
        <source>Flash map failed: the device did not take the request%1.</source>
        <translation>マップの書き込みに失敗しました: デバイスが要求を受け付けませんでした%1。</translation>
    </message>
    <message>
        <source>Flash finished.</source>
        <translation>書き込みが終わりました。</translation>
    </message>
    <message>
        <source>Check map,please wait...</source>
        <translation>マップを照合しています。お待ちください...</translation>
    </message>
    <message>
        <source>Check map failed: the device did not answer%1.</source>
        <translation>マップの照合に失敗しました: デバイスが応答しませんでした%1。</translation>
    </message>
    <message>
        <source>Check map success.</source>
        <translation>マップの照合に成功しました。</translation>
    </message>
    <message>
        <source>Check finished.</source>
        <translation>照合が終わりました。</translation>
    </message>
    <message>
        <source>Erase chip,please wait...</source>
        <translation>チップを消去しています。お待ちください...</translation>
    </message>
    <message>
        <source>Erase chip failed: the erase command for chip %1 did not reach the device%2.</source>
        <translation>チップの消去に失敗しました: チップ %1 の消去コマンドがデバイスに届きませんでした%2。</translation>
    </message>
    <message>
        <source>Erasing flash chip 0</source>
        <translation>フラッシュチップ 0 を消去中</translation>
    </message>
    <message>
        <source>Erasing flash chip 1</source>
        <translation>フラッシュチップ 1 を消去中</translation>
    </message>
    <message>
        <source>Erase chip failed.</source>
        <translation>チップの消去に失敗しました。</translation>
    </message>
    <message>
        <source>Flash rom,please wait...</source>
        <translation>ROM を書き込んでいます。お待ちください...</translation>
    </message>
    <message>
        <source>Flash rom failed at %1: the device did not take the request%2.</source>
        <translation>%1 で ROM の書き込みに失敗しました: デバイスが要求を受け付けませんでした%2。</translation>
    </message>
    <message>
        <source>Check flash,please wait...</source>
        <translation>書き込み内容を照合しています。お待ちください...</translation>
    </message>
    <message>
        <source>Check flash failed at %1: the device did not answer%2.</source>
        <translation>%1 で照合に失敗しました: デバイスが応答しませんでした%2。</translation>
    </message>
    <message>
        <source>Check flash success.</source>
        <translation>書き込み内容の照合に成功しました。</translation>
    </message>
    <message>
        <source>The old file is gone; the new one is kept as %1.</source>
        <translation>元のファイルはなくなりました。新しいファイルは %1 として残っています。</translation>
    </message>
    <message>
        <source>The drive does not support uncached reads; each reply is read after dropping its cached copy.</source>
        <translation>このドライブはキャッシュなしの読み出しに対応していません。応答はそれぞれキャッシュを破棄してから読み出します。</translation>
    </message>
    <message>
        <source>Initial menu failed. please try agian.</source>
        <translation>メニューの初期化に失敗しました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Power Cassette locked,please reinsert cassette or usb cable.</source>
        <translation>カセットがロックされています。カセットか USB ケーブルを挿し直してください。</translation>
    </message>
    <message>
        <source>Flash0 id:</source>
        <translation>Flash0 ID:</translation>
    </message>
    <message>
        <source>Flash1 id:</source>
        <translation>Flash1 ID:</translation>
    </message>
    <message>
        <source>Dump map to: </source>
        <translation>マップのダンプ先: </translation>
    </message>
    <message>
        <source>Read error in the map areas: the device did not answer%1. Nothing was saved.</source>
        <translation>マップ領域の読み出しエラー: デバイスが応答しませんでした%1。何も保存していません。</translation>
    </message>
    <message>
        <source>Read error in the map areas: three reads gave three different answers. Nothing was saved.</source>
        <translation>マップ領域の読み出しエラー: 3 回の読み出しで 3 通りの結果が出ました。何も保存していません。</translation>
    </message>
    <message>
        <source>Cannot write file %1%2.</source>
        <translation>ファイル %1 を書き込めません%2。</translation>
    </message>
    <message>
        <source>Save file to:</source>
        <translation>保存先:</translation>
    </message>
    <message>
        <source>Dump to: </source>
        <translation>ダンプ先: </translation>
    </message>
    <message>
        <source>1 chunk</source>
        <translation>1 チャンク</translation>
    </message>
    <message>
        <source>%1 chunks</source>
        <translation>%1 チャンク</translation>
    </message>
    <message>
        <source>Cannot read the menu: the device did not answer%1.</source>
        <translation>メニューを読み出せません: デバイスが応答しませんでした%1。</translation>
    </message>
    <message>
        <source>No menu found,maybe it&apos;s a simple game cartridge.</source>
        <translation>メニューが見つかりません。単体のゲームカートリッジかもしれません。</translation>
    </message>
    <message numerus="yes">
        <source>Find %n games.</source>
        <translation>
            <numerusform>%n 本のゲームが見つかりました。</numerusform>
        </translation>
    </message>
    <message>
        <source>The menu lists no entries; nothing was saved.</source>
        <translation>メニューに項目がありません。何も保存していません。</translation>
    </message>
    <message>
        <source>Game %1 address: %2</source>
        <translation>ゲーム %1 アドレス: %2</translation>
    </message>
    <message>
        <source>Game %1 size: %2</source>
        <translation>ゲーム %1 サイズ: %2</translation>
    </message>
    <message>
        <source>Game %1 save: %2</source>
        <translation>ゲーム %1 セーブ: %2</translation>
    </message>
    <message>
        <source>Game %1 starts past the end of the cassette (bank %2); it is not dumped.</source>
        <translation>ゲーム %1 はカセットの終わりより後から始まっています (バンク %2)。ダンプしません。</translation>
    </message>
    <message>
        <source>Game %1 is listed with size 0; no file is saved for it.</source>
        <translation>ゲーム %1 はサイズ 0 で登録されています。ファイルは保存しません。</translation>
    </message>
    <message>
        <source>Game %1 reaches past the end of the cassette; only its first %2 KB are dumped, into a file marked .partial.</source>
        <translation>ゲーム %1 はカセットの終わりを越えています。先頭の %2 KB だけを、.partial の付いたファイルにダンプします。</translation>
    </message>
    <message>
        <source>Not every game could be saved whole.</source>
        <translation>すべてのゲームを完全には保存できませんでした。</translation>
    </message>
    <message>
        <source>Dumping %1 ...</source>
        <translation>%1 をダンプ中...</translation>
    </message>
    <message>
        <source>Cannot dump %1 KB from bank %2: that reaches past the end of the cassette.</source>
        <translation>バンク %2 から %1 KB はダンプできません: カセットの終わりを越えます。</translation>
    </message>
    <message>
        <source>Read error at %1: the device did not answer%2. Nothing was saved.</source>
        <translation>%1 で読み出しエラー: デバイスが応答しませんでした%2。何も保存していません。</translation>
    </message>
    <message>
        <source>Read error at %1: three reads gave three different answers. Nothing was saved.</source>
        <translation>%1 で読み出しエラー: 3 回の読み出しで 3 通りの結果が出ました。何も保存していません。</translation>
    </message>
    <message>
        <source>Two reads at %1 differed; a third read settled it.</source>
        <translation>%1 での 2 回の読み出しが食い違いました。3 回目の読み出しで確定しました。</translation>
    </message>
    <message>
        <source>Dump rom success.</source>
        <translation>ROM のダンプに成功しました。</translation>
    </message>
    <message>
        <source>Save rom to file %1(%2 bytes)</source>
        <translation>ROM をファイル %1 に保存しました (%2 バイト)</translation>
    </message>
    <message>
        <source>Dump sram to: </source>
        <translation>SRAM のダンプ先: </translation>
    </message>
    <message>
        <source>Read sram failed at %1: the device did not answer%2.</source>
        <translation>%1 で SRAM の読み出しに失敗しました: デバイスが応答しませんでした%2。</translation>
    </message>
    <message>
        <source>Read sram failed at %1: three reads gave three different answers. Nothing was saved.</source>
        <translation>%1 で SRAM の読み出しに失敗しました: 3 回の読み出しで 3 通りの結果が出ました。何も保存していません。</translation>
    </message>
    <message>
        <source>Two reads of the save memory at %1 differed; a third read settled it.</source>
        <translation>%1 でのセーブメモリの 2 回の読み出しが食い違いました。3 回目の読み出しで確定しました。</translation>
    </message>
    <message>
        <source>Save file error: %1%2</source>
        <translation>ファイルの保存エラー: %1%2</translation>
    </message>
    <message>
        <source>Save file success.</source>
        <translation>ファイルの保存に成功しました。</translation>
    </message>
    <message>
        <source>File CRC: 0x</source>
        <translation>ファイル CRC: 0x</translation>
    </message>
    <message>
        <source>Write sram from: </source>
        <translation>SRAM に書き込むファイル: </translation>
    </message>
    <message>
        <source>it has %1 bytes; a save is %2</source>
        <translation>%1 バイトあります。セーブは %2 バイトです</translation>
    </message>
    <message>
        <source>Load sram file error: the save file (%1) cannot be used: %2.</source>
        <translation>SRAM ファイルの読み込みエラー: セーブファイル (%1) は使えません: %2。</translation>
    </message>
    <message>
        <source>Nothing was written; the save memory is as it was.</source>
        <translation>何も書き込んでいません。セーブメモリは元のままです。</translation>
    </message>
    <message>
        <source>Load sram %1 bytes.</source>
        <translation>SRAM %1 バイトを読み込みました。</translation>
    </message>
    <message>
        <source>The save file is shorter than the save memory (%1 bytes): bytes %2 to %3 keep their old contents.</source>
        <translation>セーブファイルはセーブメモリ (%1 バイト) より短いため、%2 から %3 バイト目は元の内容のままです。</translation>
    </message>
    <message>
        <source>Write %1 (%2 bytes) into the cassette&apos;s save memory?

The saves it holds now are overwritten.</source>
        <translation>%1 (%2 バイト) をカセットのセーブメモリに書き込みますか?

現在のセーブデータは上書きされます。</translation>
    </message>
    <message>
        <source> No backup of them is kept.</source>
        <translation> そのバックアップは残しません。</translation>
    </message>
    <message>
        <source> They are backed up first, in %1.</source>
        <translation> 先に %1 にバックアップします。</translation>
    </message>
    <message>
        <source>Not written: the answer was No. Nothing was written; the save memory is as it was.</source>
        <translation>書き込みませんでした: 答えは「いいえ」でした。何も書き込んでいません。セーブメモリは元のままです。</translation>
    </message>
    <message>
        <source>Cannot back up the save memory: the device did not answer at %1%2.</source>
        <translation>セーブメモリをバックアップできません: %1 でデバイスが応答しませんでした%2。</translation>
    </message>
    <message>
        <source>Cannot back up the save memory: three reads at %1 gave three different answers. Nothing was written.</source>
        <translation>セーブメモリをバックアップできません: %1 での 3 回の読み出しで 3 通りの結果が出ました。何も書き込んでいません。</translation>
    </message>
    <message>
        <source>Cannot back up the save memory: %1</source>
        <translation>セーブメモリをバックアップできません: %1</translation>
    </message>
    <message>
        <source>Save memory backed up to %1</source>
        <translation>セーブメモリを %1 にバックアップしました</translation>
    </message>
    <message>
        <source>Write sram failed at %1: the device did not take the request%2.</source>
        <translation>%1 で SRAM の書き込みに失敗しました: デバイスが要求を受け付けませんでした%2。</translation>
    </message>
    <message>
        <source>Check sram failed at %1: the device did not answer%2.</source>
        <translation>%1 で SRAM の照合に失敗しました: デバイスが応答しませんでした%2。</translation>
    </message>
    <message>
        <source>Write sram success.</source>
        <translation>SRAM の書き込みに成功しました。</translation>
    </message>
    <message>
        <source>Unlock write...</source>
        <translation>書き込みロックを解除しています...</translation>
    </message>
    <message>
        <source>Unlock write error</source>
        <translation>書き込みロックの解除エラー</translation>
    </message>
    <message>
        <source>Unlock write success</source>
        <translation>書き込みロックの解除に成功しました</translation>
    </message>
    <message>
        <source>Check flash id...</source>
        <translation>フラッシュ ID を確認しています...</translation>
    </message>
    <message>
        <source>Flash id not support:</source>
        <translation>対応していないフラッシュ ID:</translation>
    </message>
    <message>
        <source>Flash id supported.</source>
        <translation>対応しているフラッシュ ID です。</translation>
    </message>
    <message>
        <source>Start Update firmware.</source>
        <translation>ファームウェアの更新を開始します。</translation>
    </message>
    <message>
        <source>read serial number error.</source>
        <translation>シリアル番号の読み出しエラー。</translation>
    </message>
    <message>
        <source>Three reads of the device&apos;s serial number gave three different answers; nothing was changed.</source>
        <translation>デバイスのシリアル番号を 3 回読み出したところ 3 通りの結果が出ました。何も変更していません。</translation>
    </message>
    <message>
        <source>Bootloader not support</source>
        <translation>対応していないブートローダーです</translation>
    </message>
    <message>
        <source>Try reboot to bootloader please wait....</source>
        <translation>ブートローダーで再起動しています。お待ちください....</translation>
    </message>
    <message>
        <source>The device may still be in its boot loader: unplug it and plug it in again.</source>
        <translation>デバイスはまだブートローダーのままかもしれません: 抜いてから挿し直してください。</translation>
    </message>
    <message>
        <source>System reboot, please wait 5 s....</source>
        <translation>再起動しています。5 秒お待ちください....</translation>
    </message>
    <message>
        <source>Waiting for the device to restart</source>
        <translation>デバイスの再起動を待っています</translation>
    </message>
    <message>
        <source>System reboot....</source>
        <translation>再起動中....</translation>
    </message>
    <message>
        <source>The device came back at %1, but another program is using it; nothing was sent to it.</source>
        <translation>デバイスは %1 に戻りましたが、別のプログラムが使用中です。何も送っていません。</translation>
    </message>
    <message>
        <source>Nothing was changed, but the device may still be in its boot loader: unplug it and plug it in again.</source>
        <translation>何も変更していませんが、デバイスはまだブートローダーのままかもしれません: 抜いてから挿し直してください。</translation>
    </message>
    <message>
        <source>The device did not restart into its boot loader; nothing was changed.</source>
        <translation>デバイスはブートローダーで再起動しませんでした。何も変更していません。</translation>
    </message>
    <message>
        <source>The device did not come back at %1 within %2 s of its restart.</source>
        <translation>デバイスは再起動から %2 秒以内に %1 に戻りませんでした。</translation>
    </message>
    <message>
        <source>It showed up at %1 instead, and was sent back to its application. Nothing was changed.</source>
        <translation>代わりに %1 に現れたため、通常のファームウェアに戻しました。何も変更していません。</translation>
    </message>
    <message>
        <source>Start update firmware.</source>
        <translation>ファームウェアの更新を開始します。</translation>
    </message>
    <message>
        <source>Update init error.</source>
        <translation>更新の初期化エラー。</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>更新中...</translation>
    </message>
    <message>
        <source>Cannot read the checksum of bank %1: %2</source>
        <translation>バンク %1 のチェックサムを読み出せません: %2</translation>
    </message>
    <message>
        <source>Error Write Firmware: </source>
        <translation>ファームウェアの書き込みエラー: </translation>
    </message>
    <message>
        <source>Upgrade firmware failed!</source>
        <translation>ファームウェアの更新に失敗しました!</translation>
    </message>
    <message>
        <source>Update success for bank: </source>
        <translation>更新に成功したバンク: </translation>
    </message>
    <message>
        <source>The firmware is written, but the device did not take the command to restart into it. Unplug the device and plug it in again.</source>
        <translation>ファームウェアは書き込みましたが、デバイスがそれで再起動するコマンドを受け付けませんでした。デバイスを抜いてから挿し直してください。</translation>
    </message>
    <message>
        <source>The device is back: %1</source>
        <translation>デバイスが戻りました: %1</translation>
    </message>
    <message>
        <source>The device came back at %1, but another program is using it.</source>
        <translation>デバイスは %1 に戻りましたが、別のプログラムが使用中です。</translation>
    </message>
    <message>
        <source>The device did not come back at %1 within %2 s; if it does not show up, unplug it and plug it in again.</source>
        <translation>デバイスは %2 秒以内に %1 に戻りませんでした。現れない場合は、抜いてから挿し直してください。</translation>
    </message>
    <message>
        <source>Update firmware successful.</source>
        <translation>ファームウェアの更新に成功しました。</translation>
    </message>
    <message>
        <source>Waiting for the device to come back</source>
        <translation>デバイスが戻るのを待っています</translation>
    </message>
    <message>
        <source>Update the firmware of the device?

The device restarts into its boot loader, its firmware is rewritten, and it restarts again. Do not unplug it until the run has ended.</source>
        <translation>デバイスのファームウェアを更新しますか?

デバイスはブートローダーで再起動し、ファームウェアを書き換えてから、もう一度再起動します。処理が終わるまで抜かないでください。</translation>
    </message>
    <message>
        <source>Not updated: the answer was No. Nothing was changed.</source>
        <translation>更新しませんでした: 答えは「いいえ」でした。何も変更していません。</translation>
    </message>
    <message>
        <source> Initial menu, please wait...</source>
        <translation> メニューを初期化しています。お待ちください...</translation>
    </message>
    <message>
        <source>Initial menu success.</source>
        <translation>メニューの初期化に成功しました。</translation>
    </message>
    <message>
        <source>the menu, its directory and every chunk</source>
        <translation>メニュー、そのディレクトリ、各チャンク</translation>
    </message>
    <message>
        <source>every chunk</source>
        <translation>各チャンク</translation>
    </message>
    <message>
        <source>Not verified: %1 read once.</source>
        <translation>未照合: %1を 1 回ずつ読み出しました。</translation>
    </message>
    <message>
        <source>1 menu read</source>
        <translation>メニューの読み出し 1 回</translation>
    </message>
    <message>
        <source>%1 menu reads</source>
        <translation>メニューの読み出し %1 回</translation>
    </message>
    <message>
        <source>Verified: %1 read twice and equal.</source>
        <translation>照合済み: %1を 2 回ずつ読み出し、一致しました。</translation>
    </message>
    <message>
        <source>Verified: %1 read twice; %2 differed, and a third read agreed with one of the two.</source>
        <translation>照合済み: %1を 2 回ずつ読み出しました。%2 で食い違いがあり、3 回目の読み出しがどちらか一方と一致しました。</translation>
    </message>
    <message>
        <source> and </source>
        <translation>と</translation>
    </message>
    <message>
        <source>Cannot read the menu at %1: three reads gave three different answers. Nothing was saved.</source>
        <translation>%1 のメニューを読み出せません: 3 回の読み出しで 3 通りの結果が出ました。何も保存していません。</translation>
    </message>
    <message>
        <source>Need at least %1.</source>
        <translation>%1 以降が必要です。</translation>
    </message>
    <message>
        <source>The device is in its boot loader: run Update to finish the firmware update.</source>
        <translation>デバイスはブートローダーの状態です。「ファーム更新」を実行してファームウェアの更新を完了させてください。</translation>
    </message>
    <message>
        <source>Unknown device firmware &quot;%1&quot;: this program works with SFC_KVB05_FW and GEN_KVB05_FW firmware only.</source>
        <translation>不明なデバイスファームウェア &quot;%1&quot; です。このプログラムが扱えるのは SFC_KVB05_FW と GEN_KVB05_FW のファームウェアだけです。</translation>
    </message>
    <message>
        <source>The cassette does not answer (flash ids %1 and %2): is it inserted?</source>
        <translation>カセットが応答しません (フラッシュ ID %1 と %2)。挿入されていますか?</translation>
    </message>
    <message>
        <source>%1 is not the device: its replies do not change with the requests (a copy of the device&apos;s files?).</source>
        <translation>%1 はデバイスではありません: 応答が要求によって変わりません (デバイスのファイルのコピーでは?)。</translation>
    </message>
    <message>
        <source>The device&apos;s lock could not be taken%1; nothing was sent to it.</source>
        <translation>デバイスのロックを取得できませんでした%1。何も送っていません。</translation>
    </message>
    <message>
        <source>The run failed.</source>
        <translation>実行は失敗しました。</translation>
    </message>
    <message>
        <source>Cancelled. Nothing was saved.</source>
        <translation>キャンセルしました。何も保存していません。</translation>
    </message>
    <message>
        <source>Cancelled. Nothing was changed.</source>
        <translation>キャンセルしました。何も変更していません。</translation>
    </message>
    <message>
        <source>The map areas may hold the new map; it could not be read back</source>
        <translation>マップ領域には新しいマップが入っているかもしれませんが、読み戻せませんでした</translation>
    </message>
    <message>
        <source>Check error in the map area of chip %1 at offset %2: wrote %3, read %4.</source>
        <translation>チップ %1 のマップ領域のオフセット %2 で照合エラー: 書き込み %3、読み出し %4。</translation>
    </message>
    <message>
        <source>Check error at %1 (chip %2): wrote %3, read %4.</source>
        <translation>%1 (チップ %2) で照合エラー: 書き込み %3、読み出し %4。</translation>
    </message>
    <message>
        <source>The cassette holds the new image; the check was stopped.</source>
        <translation>カセットには新しいイメージが入っています。照合は中止されました。</translation>
    </message>
    <message>
        <source>The save memory is written up to %1 and holds its old contents after it; write the save file again (no backup of what it held was kept).</source>
        <translation>セーブメモリは %1 まで書き込まれ、その先は元の内容のままです。セーブファイルをもう一度書き込んでください (元の内容のバックアップはありません)。</translation>
    </message>
    <message>
        <source>The save memory is written up to %1 and holds its old contents after it; write the backup %2 to put it back.</source>
        <translation>セーブメモリは %1 まで書き込まれ、その先は元の内容のままです。元に戻すにはバックアップ %2 を書き込んでください。</translation>
    </message>
    <message>
        <source>write the save file again</source>
        <translation>セーブファイルをもう一度書き込んでください</translation>
    </message>
    <message>
        <source>write the backup %1 to put it back</source>
        <translation>元に戻すにはバックアップ %1 を書き込んでください</translation>
    </message>
    <message>
        <source>The save memory may hold the new save; it could not be read back: %1.</source>
        <translation>セーブメモリには新しいセーブが入っているかもしれませんが、読み戻せませんでした: %1。</translation>
    </message>
    <message>
        <source>Check sram error: the save memory differs from the file at offset %1: wrote %2, read %3.</source>
        <translation>SRAM 照合エラー: セーブメモリがオフセット %1 でファイルと異なります: 書き込み %2、読み出し %3。</translation>
    </message>
    <message>
        <source>The save memory does not hold the save file; %1.</source>
        <translation>セーブメモリの内容はセーブファイルと一致しません。%1。</translation>
    </message>
    <message>
        <source>The device is in its boot loader; its firmware is as it was: run Update again.</source>
        <translation>デバイスはブートローダーで動作中です。ファームウェアは元のままです: もう一度アップデートしてください。</translation>
    </message>
    <message>
        <source>The device is in its boot loader; bank 0 is erased and no bank holds the new firmware yet: run Update again.</source>
        <translation>デバイスはブートローダーで動作中です。バンク 0 は消去され、新しいファームウェアの入ったバンクはまだありません: もう一度アップデートしてください。</translation>
    </message>
    <message>
        <source>The device is in its boot loader; banks 1-%1 hold the new firmware, bank 0 is erased: run Update again.</source>
        <translation>デバイスはブートローダーで動作中です。バンク 1-%1 には新しいファームウェアが入り、バンク 0 は消去されています: もう一度アップデートしてください。</translation>
    </message>
    <message>
        <source>The device is in its boot loader; banks %1-%2 hold the new firmware, bank 0 is erased: run Update again.</source>
        <translation>デバイスはブートローダーで動作中です。バンク %1-%2 には新しいファームウェアが入り、バンク 0 は消去されています: もう一度アップデートしてください。</translation>
    </message>
    <message>
        <source>There is no folder for backups (%1): name one, or choose to keep none. Nothing was changed.</source>
        <translation>バックアップ用のフォルダがありません (%1)。フォルダを指定するか、バックアップを取らないことを選んでください。何も変更していません。</translation>
    </message>
    <message>
        <source>The device did not answer the resets after the map areas were read%1. The map file %2 is whole: both reads agreed.</source>
        <translation>マップ領域を読んだ後のリセットにデバイスが応答しませんでした%1。マップファイル %2 は完全です: 2 回の読み出しが一致しました。</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>バックアップ</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>マップ</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>照合</translation>
    </message>
    <message>
        <source>Put back the backup set %1 (%2 of %3, when the cassette held %4).</source>
        <translation>バックアップセット %1 を戻します（%3 の %2、カセットの内容: %4）。</translation>
    </message>
    <message>
        <source>The backup set %1 cannot be put back: %2. Nothing was written.</source>
        <translation>バックアップセット %1 は戻せません: %2。何も書き込んでいません。</translation>
    </message>
    <message>
        <source>Cannot read what the cassette holds: the device did not answer%1.</source>
        <translation>カセットの内容を読み取れません: デバイスが応答しませんでした%1。</translation>
    </message>
    <message>
        <source>Put back the backup set %1 (%2, when the cassette held %3)?

</source>
        <translation>バックアップセット %1 を戻しますか（%2、カセットの内容: %3）？

</translation>
    </message>
    <message>
        <source> Run Flash again, or put back the backup set %1 (Backups... in the window, or vantle-cli restore %1) to put back what the cassette held.</source>
        <translation> もう一度書き込むか、バックアップセット %1 を戻してカセットを元に戻してください（ウィンドウの「バックアップ...」、または vantle-cli restore %1）。</translation>
    </message>
    <message>
        <source>Cannot describe the backup set: %1</source>
        <translation>バックアップセットの説明を保存できません: %1</translation>
    </message>
    <message>
        <source>Backup set %1 kept: Backups... in the window, or vantle-cli restore %1, puts the cassette back as it was.</source>
        <translation>バックアップセット %1 を保存しました。ウィンドウの「バックアップ...」、または vantle-cli restore %1 でカセットを元に戻せます。</translation>
    </message>
    <message>
        <source>Saved in %1: %2.</source>
        <translation>%1 に保存しました: %2。</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 個のファイル</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 個のファイル</translation>
    </message>
    <message>
        <source>Dump 4MB saves the whole cassette, whatever it holds.</source>
        <translation>「4MB をダンプ」なら内容にかかわらずカセット全体を保存できます。</translation>
    </message>
    <message>
        <source>the menu</source>
        <translation>メニュー</translation>
    </message>
    <message>
        <source>the whole cassette, %1</source>
        <translation>カセット全体、%1</translation>
    </message>
    <message>
        <source>no game header</source>
        <translation>ゲームのヘッダーなし</translation>
    </message>
    <message>
        <source>%1: %2, %3 KB</source>
        <translation>%1: %2、%3 KB</translation>
    </message>
    <message>
        <source>Backup set %1 kept: Backups... in the window, or vantle-cli restore %1, puts the save memory back as it was.</source>
        <translation>バックアップセット %1 を保存しました。ウィンドウの「バックアップ...」、または vantle-cli restore %1 でセーブメモリを元に戻せます。</translation>
    </message>
    <message>
        <source>it is larger than 1 GiB</source>
        <translation>1 GiB を超えています</translation>
    </message>
</context>
<context>
    <name>FrontEnd</name>
    <message>
        <source>Look every saved or flashed image up in the Logiqx XML DAT file FILE (repeatable).</source>
        <translation>保存または書き込みしたイメージをすべて Logiqx XML DAT ファイル FILE で照合します (複数指定可)。</translation>
    </message>
    <message>
        <source>Use DIR as a device drive instead of the system&apos;s removable drives (repeatable; D, E, ... in order).</source>
        <translation>システムのリムーバブルドライブの代わりに DIR をデバイスのドライブとして使います (複数指定可。順に D、E、...)。</translation>
    </message>
    <message>
        <source>--drive %1: no such folder</source>
        <translation>--drive %1: そのようなフォルダーはありません</translation>
    </message>
    <message>
        <source>--drive %1: not a folder</source>
        <translation>--drive %1: フォルダーではありません</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>SFC ROM(*.sfc *.smc);;BIN files (*.bin);;All files (*.*)</source>
        <translation>SFC ROM(*.sfc *.smc);;BIN ファイル (*.bin);;すべてのファイル (*.*)</translation>
    </message>
    <message>
        <source>SFC MAP(*.map);;All files (*.*)</source>
        <translation>SFC マップ(*.map);;すべてのファイル (*.*)</translation>
    </message>
    <message>
        <source>SFC SAVE(*.srm *.sav);;BIN files (*.bin);;All files (*.*)</source>
        <translation>SFC セーブ(*.srm *.sav);;BIN ファイル (*.bin);;すべてのファイル (*.*)</translation>
    </message>
    <message>
        <source>Init</source>
        <translation>初期化</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>ファーム更新</translation>
    </message>
    <message>
        <source>Dump All</source>
        <translation>全ゲームをダンプ</translation>
    </message>
    <message>
        <source>Dump 4MB</source>
        <translation>4MB をダンプ</translation>
    </message>
    <message>
        <source>Dump Map</source>
        <translation>マップをダンプ</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>Read SRAM</source>
        <translation>SRAM 読み出し</translation>
    </message>
    <message>
        <source>Write SRAM</source>
        <translation>SRAM 書き込み</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>ROM</source>
        <translation>ROM</translation>
    </message>
    <message>
        <source>SRAM</source>
        <translation>SRAM</translation>
    </message>
    <message>
        <source>Vantle-client</source>
        <translation>Vantle-client</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>For Vantle cassette: Need firmware SFC_KVB05_FW307/GEN_KVB05_FW313 or higher</source>
        <translation>Vantle カセットには SFC_KVB05_FW307/GEN_KVB05_FW313 以降のファームウェアが必要です</translation>
    </message>
    <message>
        <source>Please initial first.</source>
        <translation>最初に初期化してください。</translation>
    </message>
    <message>
        <source>&gt;Failure!</source>
        <translation>&gt;失敗しました!</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功しました!</translation>
    </message>
    <message>
        <source>A run is in progress: press Update again once it has ended.</source>
        <translation>処理の実行中です。終わってからもう一度「ファーム更新」を押してください。</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>ファイルを保存</translation>
    </message>
    <message>
        <source>Map File</source>
        <translation>マップファイル</translation>
    </message>
    <message>
        <source>ROM File</source>
        <translation>ROM ファイル</translation>
    </message>
    <message>
        <source>An operation is still writing or reading the cassette. Quitting during a flash can leave the cassette half-written.

Quit anyway?</source>
        <translation>処理がまだカセットの読み書きをしています。書き込み中に終了すると、カセットが書きかけのまま残ることがあります。

それでも終了しますか?</translation>
    </message>
    <message>
        <source>Vantle-client %1 build - </source>
        <translation>Vantle-client %1 ビルド - </translation>
    </message>
    <message>
        <source>Save File</source>
        <comment>an open dialog: the file of a cassette&apos;s saves</comment>
        <translation>セーブファイルを開く</translation>
    </message>
    <message>
        <source>Cancelling: waiting for the device to answer.</source>
        <translation>キャンセル中: デバイスの応答を待っています。</translation>
    </message>
    <message>
        <source>The device&apos;s firmware is being written: stopping now would leave it half-written.</source>
        <translation>デバイスのファームウェアを書き込み中です: 今止めると書きかけのまま残ります。</translation>
    </message>
    <message>
        <source>The save memory is being written: stopping now would leave it half-written.</source>
        <translation>セーブメモリを書き込み中です: 今止めると書きかけのまま残ります。</translation>
    </message>
    <message>
        <source>The cassette is being written: stopping now would leave it half-written.</source>
        <translation>カセットを書き込み中です: 今止めると書きかけのまま残ります。</translation>
    </message>
    <message>
        <source>Backups...</source>
        <translation>バックアップ...</translation>
    </message>
    <message>
        <source>No device found.</source>
        <translation>デバイスが見つかりません。</translation>
    </message>
    <message>
        <source>Choose the device&apos;s folder? It is used until the window closes, as vantle-client --drive DIR would use it.</source>
        <translation>デバイスのフォルダーを選びますか？ウィンドウを閉じるまで、vantle-client --drive DIR と同じように使います。</translation>
    </message>
    <message>
        <source>Device Folder</source>
        <translation>デバイスのフォルダー</translation>
    </message>
    <message>
        <source>Using %1 as the device&apos;s drive.</source>
        <translation>%1 をデバイスのドライブとして使います。</translation>
    </message>
</context>
<context>
    <name>Insight</name>
    <message>
        <source>No game header found.</source>
        <translation>ゲームヘッダーが見つかりません。</translation>
    </message>
    <message>
        <source>Title: &quot;%1&quot;, %2, ROM %3 KB, SRAM %4 KB, %5, version %6</source>
        <translation>タイトル: &quot;%1&quot;、%2、ROM %3 KB、SRAM %4 KB、%5、バージョン %6</translation>
    </message>
    <message>
        <source>checksum OK</source>
        <translation>チェックサム OK</translation>
    </message>
    <message>
        <source>Warning: the header&apos;s checksum is %1, the image&apos;s is %2.</source>
        <translation>警告: ヘッダーのチェックサムは %1 ですが、イメージのチェックサムは %2 です。</translation>
    </message>
    <message>
        <source>Not in the DAT files</source>
        <translation>DAT ファイルにありません</translation>
    </message>
    <message>
        <source>Matches %1</source>
        <translation>%1 と一致</translation>
    </message>
    <message numerus="yes">
        <source>The menu lists %n games.</source>
        <translation>
            <numerusform>メニューには %n 本のゲームがあります。</numerusform>
        </translation>
    </message>
    <message>
        <source>Slot %1: index %2, bank %3, %4 KB, save %5</source>
        <translation>スロット %1: インデックス %2、バンク %3、%4 KB、セーブ %5</translation>
    </message>
    <message>
        <source>Slot %1 reaches past the end of the cassette.</source>
        <translation>スロット %1 はカセットの終わりを越えています。</translation>
    </message>
    <message>
        <source>Map area of chip %1: blank (every byte 0xFF).</source>
        <translation>チップ %1 のマップ領域: 空 (全バイトが 0xFF)。</translation>
    </message>
    <message>
        <source>Map area of chip %1: %2 of 256 bytes other than 0xFF, CRC-32 %3.</source>
        <translation>チップ %1 のマップ領域: 256 バイト中 %2 バイトが 0xFF 以外、CRC-32 %3。</translation>
    </message>
    <message>
        <source>a map file</source>
        <translation>マップファイル</translation>
    </message>
    <message>
        <source>the size of a save file</source>
        <translation>セーブファイルのサイズ</translation>
    </message>
    <message>
        <source>neither a cassette image, a ROM nor a map file</source>
        <translation>カセットイメージでも ROM でもマップファイルでもありません</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 を読み込めません: %2</translation>
    </message>
    <message>
        <source>%1: map file, %2 bytes</source>
        <translation>%1: マップファイル、%2 バイト</translation>
    </message>
    <message>
        <source>%1: cassette image, %2 bytes</source>
        <translation>%1: カセットイメージ、%2 バイト</translation>
    </message>
    <message>
        <source>%1: ROM image, %2 bytes behind a copier header of %3 bytes (the hashes are the image&apos;s, without it)</source>
        <translation>%1: ROM イメージ、%3 バイトのコピー機ヘッダーの後に %2 バイト (ハッシュはヘッダーを除いたイメージのもの)</translation>
    </message>
    <message>
        <source>%1: ROM image, %2 bytes</source>
        <translation>%1: ROM イメージ、%2 バイト</translation>
    </message>
    <message>
        <source>%1: %2 bytes, neither a cassette image, a ROM nor a map file</source>
        <translation>%1: %2 バイト、カセットイメージでも ROM でもマップファイルでもありません</translation>
    </message>
    <message>
        <source>CRC-32 %1, MD5 %2, SHA-1 %3, SHA-256 %4</source>
        <translation>CRC-32 %1、MD5 %2、SHA-1 %3、SHA-256 %4</translation>
    </message>
</context>
<context>
    <name>ProgressBar</name>
    <message>
        <source>%1 · %2 s</source>
        <translation>%1 · %2 秒</translation>
    </message>
</context>
<context>
    <name>ProgressText</name>
    <message>
        <source>stalled</source>
        <translation>停滞中</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>残り %1</translation>
    </message>
</context>
<context>
    <name>SfcHeaderText</name>
    <message>
        <source>other chip</source>
        <translation>その他のチップ</translation>
    </message>
    <message>
        <source>custom chip</source>
        <translation>カスタムチップ</translation>
    </message>
    <message>
        <source>chip 0x%1</source>
        <translation>チップ 0x%1</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>日本</translation>
    </message>
    <message>
        <source>North America</source>
        <translation>北米</translation>
    </message>
    <message>
        <source>Europe</source>
        <translation>ヨーロッパ</translation>
    </message>
    <message>
        <source>Sweden</source>
        <translation>スウェーデン</translation>
    </message>
    <message>
        <source>Finland</source>
        <translation>フィンランド</translation>
    </message>
    <message>
        <source>Denmark</source>
        <translation>デンマーク</translation>
    </message>
    <message>
        <source>France</source>
        <translation>フランス</translation>
    </message>
    <message>
        <source>Netherlands</source>
        <translation>オランダ</translation>
    </message>
    <message>
        <source>Spain</source>
        <translation>スペイン</translation>
    </message>
    <message>
        <source>Germany</source>
        <translation>ドイツ</translation>
    </message>
    <message>
        <source>Italy</source>
        <translation>イタリア</translation>
    </message>
    <message>
        <source>China</source>
        <translation>中国</translation>
    </message>
    <message>
        <source>Indonesia</source>
        <translation>インドネシア</translation>
    </message>
    <message>
        <source>South Korea</source>
        <translation>韓国</translation>
    </message>
    <message>
        <source>International</source>
        <translation>国際</translation>
    </message>
    <message>
        <source>Canada</source>
        <translation>カナダ</translation>
    </message>
    <message>
        <source>Brazil</source>
        <translation>ブラジル</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>オーストラリア</translation>
    </message>
    <message>
        <source>region 0x%1</source>
        <translation>地域 0x%1</translation>
    </message>
</context>
</TS>
